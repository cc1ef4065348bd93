# The gettext template po/graphfile.pot: every message that the library
# (messages/messages.h, marked N_) and the graphfile program (marked _ and N_)
# can show, extracted by xgettext, so that a host's translators have the
# message ids.
#
#   cmake -DMODE=update -DSOURCE_DIR=<repo> -DXGETTEXT=<xgettext> -DVERSION=<v> -P po/pot.cmake
#     writes po/graphfile.pot (the build target update-pot does this);
#   cmake -DMODE=check ... -DSCRATCH=<file in the build> -P po/pot.cmake
#     fails when the committed template differs from a fresh extraction in
#     anything but its creation date (the test cli.pot_current).
file(GLOB program_sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/programs/graphfile/*.cpp ${SOURCE_DIR}/programs/graphfile/*.h
  ${SOURCE_DIR}/formats/*.cpp ${SOURCE_DIR}/formats/*.h)
list(SORT program_sources)
set(sources messages/messages.h ${program_sources})
set(committed ${SOURCE_DIR}/po/graphfile.pot)
if(MODE STREQUAL "update")
  set(output ${committed})
elseif(MODE STREQUAL "check")
  set(output ${SCRATCH})
else()
  message(FATAL_ERROR "MODE must be update or check")
endif()

execute_process(
  COMMAND ${XGETTEXT} --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --keyword=ngettext:1,2 --add-comments=TRANSLATORS:
          --package-name=graphfile --package-version=${VERSION} --copyright-holder=graphfile
          --msgid-bugs-address= --add-location=file --sort-by-file --output=${output} ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE failed
  ERROR_VARIABLE messages)
if(failed)
  message(FATAL_ERROR "xgettext failed: ${messages}")
endif()
if(MODE STREQUAL "update")
  message(STATUS "Wrote ${committed}")
  return()
endif()

function(read_without_date file out)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: run 'cmake --build <build> --target update-pot'")
  endif()
  file(READ ${file} text)
  string(REGEX REPLACE "\"POT-Creation-Date: [^\n]*\n" "" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
read_without_date(${committed} kept)
read_without_date(${output} fresh)
if(NOT kept STREQUAL fresh)
  execute_process(COMMAND diff -u ${committed} ${output})
  message(FATAL_ERROR "po/graphfile.pot is stale: run 'cmake --build <build> --target update-pot'")
endif()
message(STATUS "po/graphfile.pot holds every message")
