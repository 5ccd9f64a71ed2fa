# The Debian package: `cmake --build build --target package` (scripts/package
# does that and checks the result with lintian). The client goes to
# /usr/lib/rovevu, its first-start files to /usr/share/rovevu, and the
# commands rovevu and rovevu-htmleditor start it.
include(GNUInstallDirs)

install(TARGETS RovEVU DurEDADErudoz RUNTIME DESTINATION lib/rovevu COMPONENT rovevu)
if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/data)
  install(DIRECTORY data/ DESTINATION share/rovevu COMPONENT rovevu)
endif()
install(PROGRAMS packaging/rovevu.sh DESTINATION bin RENAME rovevu COMPONENT rovevu)
install(PROGRAMS packaging/rovevu-htmleditor.sh DESTINATION bin RENAME rovevu-htmleditor COMPONENT rovevu)
install(FILES packaging/com.zaz.RovEVU.desktop packaging/com.zaz.DurEDADErudoz.desktop
        DESTINATION share/applications COMPONENT rovevu)
install(FILES install/icons/zaz-rovevu.svg install/icons/zaz-durededaderudoz.svg
        DESTINATION share/icons/hicolor/scalable/apps COMPONENT rovevu)

set(pkg_gen ${PROJECT_BINARY_DIR}/packaging)
configure_file(packaging/com.zaz.RovEVU.metainfo.xml ${pkg_gen}/com.zaz.RovEVU.metainfo.xml @ONLY)
configure_file(packaging/changelog ${pkg_gen}/changelog @ONLY)
add_custom_command(OUTPUT ${pkg_gen}/changelog.gz
  COMMAND gzip -9nc ${pkg_gen}/changelog > ${pkg_gen}/changelog.gz
  DEPENDS ${pkg_gen}/changelog)
set(pkg_docs ${pkg_gen}/changelog.gz)
foreach(page rovevu.1 rovevu-htmleditor.1)
  add_custom_command(OUTPUT ${pkg_gen}/${page}.gz
    COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/${page} > ${pkg_gen}/${page}.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/${page})
  list(APPEND pkg_docs ${pkg_gen}/${page}.gz)
  install(FILES ${pkg_gen}/${page}.gz DESTINATION share/man/man1 COMPONENT rovevu)
endforeach()
add_custom_target(package_docs ALL DEPENDS ${pkg_docs})
install(FILES ${pkg_gen}/com.zaz.RovEVU.metainfo.xml DESTINATION share/metainfo COMPONENT rovevu)
install(FILES ${pkg_gen}/changelog.gz packaging/copyright DESTINATION share/doc/rovevu COMPONENT rovevu)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rovevu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zaz)
set(CPACK_PACKAGE_CONTACT "RovEVU developers <rovevu@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two-pane FTP client")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A desktop FTP client with the local folder on the left and the server's
folder on the right. It keeps a tree of servers, moves files and whole
folder trees both ways with resume, and offers projects, a scheduler for
unattended transfers and a small HTML editor.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_COMPONENTS_ALL rovevu)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
