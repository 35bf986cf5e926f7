# lx_add_library(<target> OUTPUT <file base> SOURCES ... [PUBLIC_INCLUDE dirs] [LINK libs])
# Builds one shared library of the project with the common settings.
function(lx_add_library target)
    cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;PUBLIC_INCLUDE;PUBLIC_LINK;PRIVATE_LINK" ${ARGN})
    add_library(${target} SHARED ${ARG_SOURCES})
    add_library(LxGenICam::${target} ALIAS ${target})
    if(ARG_OUTPUT)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT})
    endif()
    foreach(dir IN LISTS ARG_PUBLIC_INCLUDE)
        target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${dir}>)
    endforeach()
    target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/LxGenICam>)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    set_property(GLOBAL APPEND PROPERTY LX_INSTALLED_TARGETS ${target})
endfunction()

# lx_add_test(<name> SOURCES ... LINK ... [PROPERTIES ...]): one GoogleTest executable registered
# with CTest; PROPERTIES are set on each of its tests.
function(lx_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINK;PROPERTIES" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE ${ARG_LINK} GTest::gtest GTest::gtest_main Threads::Threads)
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
    target_compile_definitions(${name} PRIVATE LX_CORPUS_DIR="${CMAKE_SOURCE_DIR}/../shared/corpus"
                                               LX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 ${ARG_PROPERTIES})
endfunction()
