# Runs the independent host in an empty directory and compares the file it
# writes with the expected text, byte for byte.  The directory must hold that
# one file afterwards: no temporary is left behind.
#
#   cmake -DHOST=<program> -DEXPECTED=<file> -DWORK_DIR=<dir> [-DEMULATOR=<runner>] -P run_independent_host.cmake
#
# EMULATOR, a ;-list, runs a cross-built host (Wine for the Windows build).
foreach(var HOST EXPECTED WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")

execute_process(COMMAND ${EMULATOR} "${HOST}" "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the independent host failed: ${status}")
endif()

file(GLOB written RELATIVE "${WORK_DIR}" "${WORK_DIR}/*")
if(NOT written STREQUAL "worked_example.graph")
  message(FATAL_ERROR "expected only worked_example.graph in ${WORK_DIR}, found: ${written}")
endif()

execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${EXPECTED}" "${WORK_DIR}/worked_example.graph"
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  file(READ "${WORK_DIR}/worked_example.graph" text)
  message(FATAL_ERROR "worked_example.graph differs from ${EXPECTED}; it reads:\n${text}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
