# Installs the libraries, public headers, the tool, a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)
get_property(lx_targets GLOBAL PROPERTY LX_INSTALLED_TARGETS)
install(TARGETS ${lx_targets} EXPORT LxGenICamTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS lxgenicam RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY Libraries/LxGenICam/include/ Libraries/LxBase/include/ Libraries/QoUtilsLib/include/
                  Libraries/WdUtilsLib/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/LxGenICam)
if(EXISTS ${CMAKE_SOURCE_DIR}/Libraries/GenICam/include)
    install(DIRECTORY Libraries/GenICam/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/LxGenICam)
endif()
install(EXPORT LxGenICamTargets NAMESPACE LxGenICam:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LxGenICam)
file(WRITE ${CMAKE_BINARY_DIR}/LxGenICamConfig.cmake.in
     "@PACKAGE_INIT@\ninclude(CMakeFindDependencyMacro)\nfind_dependency(Threads)\n"
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/LxGenICamTargets.cmake\")\n"
     "# lx_add_resource: embeds a description in a program or library for NodeMapFactory::CreateResource.\n"
     "include(\"\${CMAKE_CURRENT_LIST_DIR}/LxResources.cmake\")\n")
configure_package_config_file(${CMAKE_BINARY_DIR}/LxGenICamConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/LxGenICamConfig.cmake
                              INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LxGenICam)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/LxGenICamConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/LxGenICamConfig.cmake ${CMAKE_BINARY_DIR}/LxGenICamConfigVersion.cmake
              ${CMAKE_SOURCE_DIR}/cmake/LxResources.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/LxGenICam)
configure_file(${CMAKE_SOURCE_DIR}/cmake/LxGenICam.pc.in ${CMAKE_BINARY_DIR}/LxGenICam.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/LxGevPort.pc.in ${CMAKE_BINARY_DIR}/LxGevPort.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/LxImage.pc.in ${CMAKE_BINARY_DIR}/LxImage.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/LxGevStream.pc.in ${CMAKE_BINARY_DIR}/LxGevStream.pc @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/LxDevices.pc.in ${CMAKE_BINARY_DIR}/LxDevices.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/LxGenICam.pc ${CMAKE_BINARY_DIR}/LxGevPort.pc ${CMAKE_BINARY_DIR}/LxImage.pc
              ${CMAKE_BINARY_DIR}/LxGevStream.pc ${CMAKE_BINARY_DIR}/LxDevices.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
