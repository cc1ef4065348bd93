# Checks graphfile.dll's exports and imports with objdump: the six exports
# and nothing else, and the host services imported from the host's DLLs.
#
#   cmake -DDLL=<graphfile.dll> -DOBJDUMP=<objdump> -DGETTEXT_DLL=<name> -P check_exports.cmake
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([^\n]+\n)*)" table "${dump}")
# Rows "\t[   0] name": the names alone, as a list (a bracket in an
# element would keep CMake from splitting it).
string(REGEX REPLACE "[^\n]*\\] ([A-Za-z_][A-Za-z0-9_]*)\n" "\\1;" entries "${CMAKE_MATCH_1}")
list(REMOVE_ITEM entries "")
list(SORT entries)
set(expected CheckGraphName StripGraph loadg_ my_basename my_dirname saveg_)
if(NOT entries STREQUAL expected)
  message(FATAL_ERROR "graphfile.dll exports [${entries}], not [${expected}]")
endif()

# Each service from its DLL: objdump lists a DLL's imports after its name.
set(services "core.dll:MyHeapAlloc MyHeapFree" "output_stream.dll:Krelerror cerro"
  "krellocalization.dll:to_wide_string" "${GETTEXT_DLL}:gettext")
foreach(entry IN LISTS services)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 dll)
  list(GET parts 1 names)
  string(FIND "${dump}" "DLL Name: ${dll}" at)
  if(at LESS 0)
    message(FATAL_ERROR "graphfile.dll imports nothing from ${dll}")
  endif()
  string(SUBSTRING "${dump}" ${at} -1 rest)
  string(REGEX MATCH "DLL Name: [^\n]*\n(([^\n]+\n)*)" block "${rest}")
  string(REPLACE " " ";" names "${names}")
  foreach(name IN LISTS names)
    if(NOT block MATCHES "[ \t]${name}\n")
      message(FATAL_ERROR "graphfile.dll does not import ${name} from ${dll}:\n${block}")
    endif()
  endforeach()
endforeach()
