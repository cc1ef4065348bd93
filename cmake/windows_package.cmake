# The zip for a Windows host: graphfile.dll, its import library
# graphfile.lib, the public headers, the minimal host's DLLs (core.dll,
# output_stream.dll, krellocalization.dll, the gettext DLL and
# graphfile-minihost.dll behind them) and docs/windows.md as its README.
# `cmake --build --preset windows --target package` makes it with CPack.
install(TARGETS graphfile_minihost graphfile_minihost_core graphfile_minihost_output_stream
  graphfile_minihost_krellocalization graphfile_minihost_gettext
  RUNTIME DESTINATION minihost
  ARCHIVE DESTINATION minihost/lib EXCLUDE_FROM_ALL
  LIBRARY DESTINATION minihost)
install(FILES ${PROJECT_SOURCE_DIR}/docs/windows.md DESTINATION . RENAME README.md)
install(FILES ${PROJECT_SOURCE_DIR}/host/imports/core.def ${PROJECT_SOURCE_DIR}/host/imports/output_stream.def
  ${PROJECT_SOURCE_DIR}/host/imports/krellocalization.def ${PROJECT_BINARY_DIR}/host/imports/gettext.def
  DESTINATION host-imports)

# A host that links with MSVC makes its own import library from the
# exports' definition: lib /def:graphfile.def /machine:x64.
install(FILES ${PROJECT_SOURCE_DIR}/abi/exports.def DESTINATION lib RENAME graphfile.def)

set(CPACK_GENERATOR ZIP)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_PACKAGE_NAME graphfile)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME graphfile-${PROJECT_VERSION}-windows-x86_64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
