# Installs the build into a fresh temporary prefix and builds and runs
# programs on the installed runtime as its users would: a C and a C++
# program through find_package(KarVex), the same two through pkg-config,
# and the C example of README.md exactly as printed there.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK=... -DKARVEX=... -DCC=... -DCXX=... [-DSANITIZE=FLAGS]
#         -P check_runtime_consumers.cmake
# SANITIZE: the sanitizer flags the build was made with, which its consumers
# then need too.
cmake_minimum_required(VERSION 3.20)
set(san "${SANITIZE}")
separate_arguments(san_list UNIX_COMMAND "${san}")

foreach(var BUILD_DIR SOURCE_DIR WORK KARVEX CC CXX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# Runs a command; stops with what it printed when it fails; its standard
# output in `out_var`.
function(run out_var)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${WORK}/library
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "failed (${status}): ${command}\n${out}${err}")
  endif()
  set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect what actual expected)
  if(NOT actual STREQUAL expected)
    message(FATAL_ERROR "${what}:\n--- got\n${actual}--- expected\n${expected}")
  endif()
  message(STATUS "${what}: as expected")
endfunction()

set(prefix ${WORK}/prefix)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/library)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
foreach(file include/karvex/karvex.h include/karvex/karvex.hpp lib/cmake/KarVex/KarVexConfig.cmake
             lib/cmake/KarVex/KarVexConfigVersion.cmake lib/pkgconfig/karvex.pc lib/libkarvex_runtime.a
             lib/libkarvex_runtime.so)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# The bundled example, compiled by this build's karvex.
file(COPY ${SOURCE_DIR}/examples/KARVEXQN.DAT DESTINATION ${WORK}/library)
run(ignored ${KARVEX} "\"${WORK}/library/KARVEXQN.DAT\"" KARVEXQN.RPN KARVEXQN.CTX)
set(library ${WORK}/library/KARVEXQN.RPN)

set(c_expected "runtime 1.0.0, 37 equations\nD1000 PUMP HEAD FROM PRESSURE\nD1001 PUMP POWER\nD1000(PRES=100, SPGR=0.85) = 271.764706\n")
set(cpp_expected "D1000 = 271.764706 within range: 1\nstatus 40 at RPN position 5: at RPN position 5 (code 23, division): division by zero\n")

# find_package(KarVex), with nothing but the prefix to find it by.
run(ignored ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK}/consumer
  -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_C_FLAGS=${san}" "-DCMAKE_CXX_FLAGS=${san}" "-DCMAKE_EXE_LINKER_FLAGS=${san}")
run(ignored ${CMAKE_COMMAND} --build ${WORK}/consumer)
run(out ${WORK}/consumer/consumer_c ${library})
expect("C program through find_package" "${out}" "${c_expected}")
run(out ${WORK}/consumer/consumer_cpp ${library})
expect("C++ program through find_package" "${out}" "${cpp_expected}")

# pkg-config, from the installed karvex.pc; the C++ program as C++20, where
# karvex::Span is std::span.
set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
set(ENV{LD_LIBRARY_PATH} ${prefix}/lib)
run(flags pkg-config --cflags --libs karvex)
separate_arguments(flags UNIX_COMMAND "${flags}")
run(ignored ${CC} ${san_list} ${SOURCE_DIR}/tests/install/consumer/consumer.c ${flags} -o ${WORK}/pc_c)
run(out ${WORK}/pc_c ${library})
expect("C program through pkg-config" "${out}" "${c_expected}")
run(ignored ${CXX} -std=c++20 ${san_list} ${SOURCE_DIR}/tests/install/consumer/consumer.cpp ${flags} -o ${WORK}/pc_cpp)
run(out ${WORK}/pc_cpp ${library})
expect("C++ program through pkg-config" "${out}" "${cpp_expected}")

# The C example of README.md: the first ```c block, built and run as its
# text says, in the folder of the example's library.
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "```c\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no C example")
endif()
math(EXPR start "${start} + 5")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "```" length)
string(SUBSTRING "${rest}" 0 ${length} example)
file(WRITE ${WORK}/library/d1000.c "${example}")
run(ignored ${CC} -std=c99 -Wall -Wextra -Werror ${san_list} d1000.c ${flags} -o d1000)
run(out ./d1000)
expect("README's C example" "${out}" "D1000 PUMP HEAD FROM PRESSURE = 271.765\n")
