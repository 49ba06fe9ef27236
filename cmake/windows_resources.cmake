# The Windows program's resources (src/shell/windows/): the icon, made at
# build time from the page's logo with Debian's python3-pil, the manifest
# and the version information, compiled by windres and linked into
# proteggipdf; and the GUI subsystem, so that no console window opens.
enable_language(RC)
set(windows_sources ${CMAKE_SOURCE_DIR}/src/shell/windows)
set(ICON_FILE ${CMAKE_BINARY_DIR}/proteggipdf.ico)
set(MANIFEST_FILE ${CMAKE_BINARY_DIR}/proteggipdf.manifest)
add_custom_command(OUTPUT ${ICON_FILE}
  COMMAND /usr/bin/python3 ${windows_sources}/make_icon.py
          ${CMAKE_SOURCE_DIR}/static/images/logo.png ${ICON_FILE}
  DEPENDS ${windows_sources}/make_icon.py ${CMAKE_SOURCE_DIR}/static/images/logo.png
  COMMENT "Making the icon from the logo"
  VERBATIM)
configure_file(${windows_sources}/program.manifest ${MANIFEST_FILE} @ONLY)
configure_file(${windows_sources}/program.rc.in ${CMAKE_BINARY_DIR}/proteggipdf.rc @ONLY)
target_sources(proteggipdf PRIVATE ${CMAKE_BINARY_DIR}/proteggipdf.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/proteggipdf.rc PROPERTIES
  OBJECT_DEPENDS "${ICON_FILE};${MANIFEST_FILE}")
set_target_properties(proteggipdf PROPERTIES WIN32_EXECUTABLE ON)
