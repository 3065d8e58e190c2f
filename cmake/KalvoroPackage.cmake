# The Debian package, made by CPack from the install rules (tools/package builds it).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvoro)
set(CPACK_PACKAGE_VENDOR "The Kalvoro developers")
set(CPACK_PACKAGE_CONTACT "The Kalvoro developers <dev@kalvoro.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://kalvoro.org/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "patch phone firmware images for large caller pictures")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies come from dpkg-shlibdeps; Qt's platform plug-ins are loaded at run
# time, so no library names them, and the image-format plug-ins add formats to the picture import.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins")
# The extended description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kalvoro patches a firmware image read out of one of four supported phone
firmware versions (X10XEWK2, X100XEDC2, X600XEDC2, X60XEDA1) so that the phone
shows large caller pictures. It identifies the version by its signature and
either drops every language but English and Russian to make room for the
pictures, or places 81 pictures at a fixed high address; the file is always
either left as it was or fully patched.
.
The package holds the window (kalvoro) and the command line tool
(kalvoro-cli), which also puts your own photos into a patched image.")

include(CPack)
