# Installs the build into a fresh prefix, checks what lands there, and builds
# and runs two small host programs against it: one that finds the library as
# a CMake package and one that takes its flags from pkg-config.  Then moves
# the installed tree elsewhere and does the same again, since neither the
# CMake package nor the pkg-config file may depend on the prefix it was
# installed to.
#
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DCONSUMER_DIR=... -DHOST_SERVICES_DIR=... -DLIBDIR=...
#         -DINCLUDEDIR=... -DVERSION=... -DC_COMPILER=... -DGENERATOR=...
#         [-DMAKE_PROGRAM=...] [-DSANITIZE=address,undefined]
#         -P run_install_test.cmake
foreach(var BUILD_DIR WORK_DIR CONSUMER_DIR HOST_SERVICES_DIR LIBDIR INCLUDEDIR VERSION C_COMPILER GENERATOR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

# What the consumer writes: an undirected graph of one node and no edges.
set(expected_graph [=[
GRAPH TYPE (0 = UNDIRECTED, 1 = DIRECTED), DEFAULTS (NODE DIAMETER, NODE BORDER, ARC WIDTH, HILITED ARC WIDTH, FONTSIZE):
0 20 2 1 3 12
NUMBER OF EDGES:
0
NUMBER OF NODES:
1
****************************************
DESCRIPTION OF EDGES:
EDGE NAME, NODE NAME, NODE NAME, COLOR, WIDTH, HIWIDTH, FONTSIZE
COST, MIN CAP, MAX CAP, LENGTH, Q WEIGHT, Q ORIGIN, WEIGHT

****************************************
DESCRIPTION OF NODES:
NODE NAME, POSSIBLE TYPE (1 = SINK, 2 = SOURCE)
X, Y, COLOR, DIAMETER, BORDER, FONTSIZE
DEMAND

n 1
-7 8 0 20 2 12
2.500000e+00
]=])

# A library built with sanitizers needs its run-time first in the process,
# so the consumers are built with the same sanitizers.
set(sanitize_flags "")
if(SANITIZE)
  set(sanitize_flags "-fsanitize=${SANITIZE}")
endif()

function(run_checked what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${ARGN}\n${out}\n${err}")
  endif()
endfunction()

# Runs a consumer program with an empty output directory and checks the one
# file it writes there.
function(check_consumer what program out_dir)
  file(REMOVE_RECURSE "${out_dir}")
  file(MAKE_DIRECTORY "${out_dir}")
  run_checked("running the ${what} consumer" ${CMAKE_COMMAND} -E env ${ARGN} "${program}" "${out_dir}")
  file(GLOB written RELATIVE "${out_dir}" "${out_dir}/*")
  if(NOT written STREQUAL "consumer.graph")
    message(FATAL_ERROR "the ${what} consumer left in ${out_dir}: ${written}")
  endif()
  file(READ "${out_dir}/consumer.graph" text)
  if(NOT text STREQUAL expected_graph)
    message(FATAL_ERROR "the ${what} consumer wrote:\n${text}\nexpected:\n${expected_graph}")
  endif()
endfunction()

function(check_consumers prefix label)
  set(work "${WORK_DIR}/consumers-${label}")

  # Through the CMake package.
  set(cmake_args -G "${GENERATOR}" "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_PREFIX_PATH=${prefix}"
      "-DHOST_SERVICES_DIR=${HOST_SERVICES_DIR}"
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
  if(MAKE_PROGRAM)
    list(APPEND cmake_args "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}")
  endif()
  if(sanitize_flags)
    list(APPEND cmake_args "-DCMAKE_C_FLAGS=${sanitize_flags}" "-DCMAKE_EXE_LINKER_FLAGS=${sanitize_flags}")
  endif()
  run_checked("configuring the CMake consumer (${label})"
              ${CMAKE_COMMAND} -S "${CONSUMER_DIR}" -B "${work}/cmake" ${cmake_args})
  file(STRINGS "${work}/cmake/CMakeCache.txt" found REGEX "^graphfile_DIR:")
  string(REGEX REPLACE "^[^=]*=" "" found "${found}")
  if(NOT found STREQUAL "${prefix}/${LIBDIR}/cmake/graphfile")
    message(FATAL_ERROR "the CMake consumer found graphfile in '${found}', not under ${prefix}")
  endif()
  run_checked("building the CMake consumer (${label})" ${CMAKE_COMMAND} --build "${work}/cmake")
  # The imported target brings the library's location along; no search path
  # is needed to run it.
  check_consumer("CMake (${label})" "${work}/cmake/consumer" "${work}/cmake-out" --unset=LD_LIBRARY_PATH)

  # Through pkg-config.
  set(pc_env ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig")
  execute_process(COMMAND ${pc_env} pkg-config --modversion graphfile
                  RESULT_VARIABLE status OUTPUT_VARIABLE modversion OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT modversion STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config --modversion graphfile gave '${modversion}' (${status}), not ${VERSION}")
  endif()
  execute_process(COMMAND ${pc_env} pkg-config --cflags --libs graphfile
                  RESULT_VARIABLE status OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs graphfile failed (${status})")
  endif()
  execute_process(COMMAND ${pc_env} pkg-config --variable=libdir graphfile
                  OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  get_filename_component(libdir "${libdir}" REALPATH)
  get_filename_component(want_libdir "${prefix}/${LIBDIR}" REALPATH)
  if(NOT libdir STREQUAL want_libdir)
    message(FATAL_ERROR "pkg-config gives libdir '${libdir}', not ${want_libdir}")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  file(MAKE_DIRECTORY "${work}/pkg-config")
  run_checked("building the pkg-config consumer (${label})"
              "${C_COMPILER}" ${sanitize_flags} -Wall -Wextra -Wpedantic -Werror
              "${CONSUMER_DIR}/host.c" "${HOST_SERVICES_DIR}/host_services.c" "-I${HOST_SERVICES_DIR}" ${flags}
              -o "${work}/pkg-config/consumer")
  check_consumer("pkg-config (${label})" "${work}/pkg-config/consumer" "${work}/pkg-config-out"
                 "LD_LIBRARY_PATH=${libdir}")
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
run_checked("cmake --install" ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# The library under its real name with the SONAME and development links.
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
set(lib "${prefix}/${LIBDIR}")
if(NOT EXISTS "${lib}/libgraphfile.so.${VERSION}" OR IS_SYMLINK "${lib}/libgraphfile.so.${VERSION}")
  message(FATAL_ERROR "${lib}/libgraphfile.so.${VERSION} is not installed as a file")
endif()
foreach(link_target IN ITEMS "so.${major}:so.${VERSION}" "so:so.${major}")
  string(REPLACE ":" ";" pair "${link_target}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  if(NOT IS_SYMLINK "${lib}/libgraphfile.${from}")
    message(FATAL_ERROR "${lib}/libgraphfile.${from} is not a symbolic link")
  endif()
  file(READ_SYMLINK "${lib}/libgraphfile.${from}" points_to)
  if(NOT points_to STREQUAL "libgraphfile.${to}")
    message(FATAL_ERROR "libgraphfile.${from} points to '${points_to}', not libgraphfile.${to}")
  endif()
endforeach()
foreach(header graphfile.h graphfile_host.h)
  if(NOT EXISTS "${prefix}/${INCLUDEDIR}/${header}")
    message(FATAL_ERROR "${prefix}/${INCLUDEDIR}/${header} is not installed")
  endif()
endforeach()

check_consumers("${prefix}" installed)

# The program, its manual and its completion.  The program runs from the
# installed tree without a search path, and its manual holds every text of
# --help.
function(check_program prefix)
  set(program "${prefix}/bin/graphfile")
  if(NOT EXISTS "${program}")
    return()  # built without the programs
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH "${program}" --version
                  RESULT_VARIABLE status OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT version STREQUAL "graphfile ${VERSION}")
    message(FATAL_ERROR "the installed graphfile --version gave '${version}' (${status})")
  endif()
  set(man "${prefix}/share/man/man1/graphfile.1")
  set(completion "${prefix}/share/bash-completion/completions/graphfile")
  foreach(file "${man}" "${completion}")
    if(NOT EXISTS "${file}")
      message(FATAL_ERROR "${file} is not installed")
    endif()
  endforeach()
  # The manual is made from the help's table: with its roff escapes undone,
  # it has a section for every command headed by the help's summary, with
  # every option its help names, and the overview's
  # description.
  file(READ "${man}" page)
  string(REPLACE "\\-" "-" page "${page}")
  string(REPLACE "\\e" "\\" page "${page}")
  string(REPLACE "\\&" "" page "${page}")
  foreach(command info check convert generate export import draw)
    execute_process(COMMAND "${program}" ${command} --help OUTPUT_VARIABLE text RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "graphfile ${command} --help failed")
    endif()
    string(REGEX MATCH "\n([^\n]*)\\.\n\n" ignored "${text}")
    string(FIND "${page}" ".SS ${command} - ${CMAKE_MATCH_1}\n" at)
    if(CMAKE_MATCH_1 STREQUAL "" OR at LESS 0)
      message(FATAL_ERROR "the manual page has no section of '${command}' headed '${CMAKE_MATCH_1}':\n${text}")
    endif()
    string(REGEX MATCHALL "--[a-z0-9-]+" options "${text}")
    foreach(option IN LISTS options)
      string(FIND "${page}" "${option}" at)
      if(at LESS 0)
        message(FATAL_ERROR "the manual page does not name ${command}'s option ${option}")
      endif()
    endforeach()
  endforeach()
  execute_process(COMMAND "${program}" --help OUTPUT_VARIABLE help)
  string(REGEX MATCH "^[^\n]*\n([^\n]*)\n" ignored "${help}")
  string(FIND "${page}" ".SH DESCRIPTION\n${CMAKE_MATCH_1}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the manual page's description is not the help's: '${CMAKE_MATCH_1}'")
  endif()
  # The completion offers the commands and a command's options.
  execute_process(COMMAND bash -c "source '${completion}'; COMP_WORDS=(graphfile ex); COMP_CWORD=1; _graphfile; echo \"\${COMPREPLY[*]}\"; COMP_WORDS=(graphfile export --t); COMP_CWORD=2; _graphfile; echo \"\${COMPREPLY[*]}\"; COMP_WORDS=(graphfile export --to ''); COMP_CWORD=3; _graphfile; echo \"\${COMPREPLY[*]}\""
                  OUTPUT_VARIABLE offered RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT offered STREQUAL "export\n--to\ndot graphml gml gexf csv json pajek edgelist ncol html\n")
    message(FATAL_ERROR "the completion offered '${offered}' (${status})")
  endif()
  message(STATUS "${program}: runs, with its manual and completion")
endfunction()
check_program("${prefix}")

# The same tree, moved.
set(moved "${WORK_DIR}/moved")
file(RENAME "${prefix}" "${moved}")
check_consumers("${moved}" moved)
check_program("${moved}")

file(REMOVE_RECURSE "${WORK_DIR}")
