# Installs the build into a fresh temporary prefix and checks that every
# program, every manual page of man/ and every bash completion of
# completions/ is in its place, and that an installed program runs.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DVERSION=... "-DPROGRAMS=a;b" -P check_install.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var BUILD_DIR SOURCE_DIR PREFIX PROGRAMS VERSION)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()

set(missing "")
foreach(program ${PROGRAMS})
  if(NOT EXISTS ${PREFIX}/bin/${program} OR IS_DIRECTORY ${PREFIX}/bin/${program})
    list(APPEND missing bin/${program})
  endif()
endforeach()
# The pages and completions in the tree, whichever tools there are; the
# compiler's and karvex-lib's must be among them.
file(GLOB pages RELATIVE ${SOURCE_DIR}/man ${SOURCE_DIR}/man/*.1)
file(GLOB completions RELATIVE ${SOURCE_DIR}/completions ${SOURCE_DIR}/completions/*)
foreach(required karvex.1 karvex-lib.1)
  if(NOT required IN_LIST pages)
    list(APPEND missing "man/${required} in the source tree")
  endif()
endforeach()
if(NOT karvex-lib IN_LIST completions)
  list(APPEND missing "completions/karvex-lib in the source tree")
endif()
foreach(page ${pages})
  if(NOT EXISTS ${PREFIX}/share/man/man1/${page})
    list(APPEND missing share/man/man1/${page})
  endif()
endforeach()
foreach(completion ${completions})
  if(NOT EXISTS ${PREFIX}/share/bash-completion/completions/${completion})
    list(APPEND missing share/bash-completion/completions/${completion})
  endif()
endforeach()
if(missing)
  list(JOIN missing "\n  " text)
  message(FATAL_ERROR "not installed under ${PREFIX}:\n  ${text}")
endif()

# Every installed page has the one footer: the same date, the project's
# version and the manual's name, nothing left unfilled.
set(footers "")
foreach(page ${pages})
  file(STRINGS ${PREFIX}/share/man/man1/${page} title REGEX "^\\.TH " LIMIT_COUNT 1)
  string(REGEX REPLACE "^\\.TH [^ ]+ 1 " "" footer "${title}")
  if(NOT footer MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9] \"KarVex ${VERSION}\" \"KarVex equation compiler\"$")
    message(FATAL_ERROR "share/man/man1/${page}: the footer is '${footer}', not the date, 'KarVex ${VERSION}' and the manual's name")
  endif()
  list(APPEND footers "${footer}")
endforeach()
list(REMOVE_DUPLICATES footers)
list(LENGTH footers footer_count)
if(NOT footer_count EQUAL 1)
  message(FATAL_ERROR "the pages' footers differ: ${footers}")
endif()

# The installed karvex-lib runs and knows the project's version.
execute_process(COMMAND ${PREFIX}/bin/karvex-lib --version RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out STREQUAL "karvex-lib ${VERSION}\n")
  message(FATAL_ERROR "installed karvex-lib --version gave ${status}: '${out}', not 'karvex-lib ${VERSION}'")
endif()
list(LENGTH pages page_count)
list(LENGTH completions completion_count)
message(STATUS "installed: ${PROGRAMS}; ${page_count} manual pages, ${completion_count} completions")
file(REMOVE_RECURSE ${PREFIX})
