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
    target_link_libraries(${target} PUBLIC LxExport ${ARG_PUBLIC_LINK} PRIVATE ${ARG_PRIVATE_LINK})
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
    # Only what the public headers declare, marked LX_EXPORT (LxExport.h), is exported: the
    # internals stay inside, and the loader resolves fewer symbols at start.
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
    set_property(GLOBAL APPEND PROPERTY LX_INSTALLED_TARGETS ${target})
    # What the library's folders are compiled with (lx_add_library_folder).
    set_property(TARGET ${target} PROPERTY LX_PUBLIC_INCLUDE ${ARG_PUBLIC_INCLUDE})
    set_property(TARGET ${target} PROPERTY LX_LINK LxExport ${ARG_PUBLIC_LINK} ${ARG_PRIVATE_LINK})
    # The same objects as a static library, for the tests and benchmarks that look at internals
    # the shared library does not export: linked instead of it, it is the program's one copy.
    if(LX_BUILD_TESTS OR LX_BUILD_BENCH OR LX_BUILD_FUZZ)
        add_library(${target}_internal STATIC EXCLUDE_FROM_ALL $<TARGET_OBJECTS:${target}>)
        foreach(dir IN LISTS ARG_PUBLIC_INCLUDE)
            target_include_directories(${target}_internal PUBLIC ${dir})
        endforeach()
        target_link_libraries(${target}_internal PUBLIC LxExport ${ARG_PUBLIC_LINK} ${ARG_PRIVATE_LINK})
    endif()
endfunction()

# lx_add_library_folder(<library> <folder> [BUILDS_ON folders...]): compiles the sources of one
# folder of a library made by lx_add_library into that library. They see the folder's own headers,
# the library's public ones, and the headers of the folders named in BUILDS_ON; no other folder's.
# So a folder's private headers stay its own, and which folder builds on which is written here.
function(lx_add_library_folder library folder)
    cmake_parse_arguments(ARG "" "" "BUILDS_ON" ${ARGN})
    set(target ${library}_${folder})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    add_library(${target} OBJECT ${sources})
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
    set(include_dirs ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
    foreach(lower IN LISTS ARG_BUILDS_ON)
        list(APPEND include_dirs ${CMAKE_CURRENT_SOURCE_DIR}/${lower})
    endforeach()
    get_target_property(public_include ${library} LX_PUBLIC_INCLUDE)
    get_target_property(link ${library} LX_LINK)
    target_include_directories(${target} PRIVATE ${include_dirs} ${public_include})
    target_link_libraries(${target} PRIVATE ${link})
    target_sources(${library} PRIVATE $<TARGET_OBJECTS:${target}>)
    if(TARGET ${library}_internal)
        target_sources(${library}_internal PRIVATE $<TARGET_OBJECTS:${target}>)
    endif()
endfunction()

# lx_check_public_headers(<library>): compiles every public header of the library with nothing on
# the include path but the public headers of the library and of what it links, as a program built
# against the installed package has them. A public header that includes a private one fails here.
function(lx_check_public_headers library)
    get_target_property(public_include ${library} LX_PUBLIC_INCLUDE)
    set(content "")
    foreach(dir IN LISTS public_include)
        file(GLOB_RECURSE headers RELATIVE ${dir} CONFIGURE_DEPENDS ${dir}/*.h)
        foreach(header IN LISTS headers)
            string(APPEND content "#include \"${header}\"\n")
        endforeach()
    endforeach()
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${library}PublicHeaders.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT "${content}")
    add_library(${library}_public_headers OBJECT ${source})
    target_link_libraries(${library}_public_headers PRIVATE ${library})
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
    # Whatever a test keeps in the user's cache folder (descriptions fetched from devices) stays in
    # the build folder, not in the real ~/.cache.
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache"
                                    ${ARG_PROPERTIES})
endfunction()
