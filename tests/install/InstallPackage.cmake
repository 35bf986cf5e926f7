# Run by CTest: installs BUILD_DIR into SCRATCH/prefix and builds and runs programs against it.
function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT code EQUAL 0)
        string(REPLACE ";" " " command "${ARGN}")
        message(FATAL_ERROR "failed (${code}): ${command}\n${out}\n${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
    if(NOT text MATCHES "${pattern}")
        message(FATAL_ERROR "expected output matching '${pattern}', got:\n${text}")
    endif()
endfunction()

file(REMOVE_RECURSE ${SCRATCH})
set(prefix ${SCRATCH}/prefix)
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# CMake: find_package, the target, lx_add_resource.
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/installed -B ${SCRATCH}/app -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
run(${CMAKE_COMMAND} --build ${SCRATCH}/app)
run(${SCRATCH}/app/read_feature ${SOURCE_DIR}/tests/tool/Camera.xml Width 640)
expect("${output}" "Width = 640")
run(${SCRATCH}/app/embedded_feature PixelFormat)
expect("${output}" "PixelFormat = Mono8")

run(${SCRATCH}/app/software_camera 320)
expect("${output}" "Width = 320, PayloadSize = 153600")

# The GigE Vision example is built; without an address it only tells how it is used.
execute_process(COMMAND ${SCRATCH}/app/gev_feature RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 2 OR NOT err MATCHES "usage: .*gev_feature <address> <feature>")
    message(FATAL_ERROR "gev_feature without arguments: code ${code}, ${err}")
endif()

# pkg-config, with the installed tool beside it.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run(pkg-config --cflags --libs LxGenICam)
string(STRIP "${output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${SOURCE_DIR}/examples/ReadFeature.cpp -o ${SCRATCH}/read_feature_pc ${flags}
    -Wl,-rpath,${prefix}/lib)
run(${SCRATCH}/read_feature_pc ${SOURCE_DIR}/tests/tool/Camera.xml Width 320)
expect("${output}" "Width = 320")
run(pkg-config --cflags --libs LxGevPort)
string(STRIP "${output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${SOURCE_DIR}/examples/GevFeature.cpp -o ${SCRATCH}/gev_feature_pc ${flags}
    -Wl,-rpath,${prefix}/lib)
run(pkg-config --cflags --libs LxDevices)
string(STRIP "${output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(${CXX} -std=c++17 ${SOURCE_DIR}/examples/SoftwareCamera.cpp -o ${SCRATCH}/software_camera_pc ${flags}
    -Wl,-rpath,${prefix}/lib)
run(${SCRATCH}/software_camera_pc 640)
expect("${output}" "Width = 640, PayloadSize = 307200")
run(${prefix}/bin/lxgenicam --xml ${SOURCE_DIR}/tests/tool/Camera.xml get PixelFormat)
expect("${output}" "^Mono8\n$")

# The Python module, from where the install put it, finding the installed libraries.
if(PYTHON)
    set(ENV{PYTHONPATH} ${prefix}/${PYTHON_PACKAGES})
    # Lines, not semicolons: those would split the argument into a CMake list.
    run(${PYTHON} -c "import lxgenicam\nc = lxgenicam.open(xml='${SOURCE_DIR}/tests/tool/Camera.xml')\n\
c.Width = 320\nprint(lxgenicam.__file__, c.Width, c.PixelFormat)")
    expect("${output}" "^${prefix}/.*/lxgenicam/__init__.py 320 Mono8\n$")
    run(${PYTHON} -m lxgenicam.stubs)
    expect("${output}" "    Width: int\n")
endif()
