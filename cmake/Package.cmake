# `make package`: a Debian package of what cmake/Install.cmake installs,
# made by CPack from the same build folder as the tests. Its dependencies
# come from dpkg-shlibdeps; the copyright file and the changelog that
# Debian asks for are made here from LICENSE and the project's version.

set(KESTROVA_MAINTAINER "The Kestrova developers <developers@kestrova.app>")
set(kestrova_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kestrova)

# The copyright file in Debian's machine-readable format: the holder and
# the licence text taken from LICENSE, the text indented by one space and
# its empty lines written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE kestrova_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" kestrova_copyright_line "${kestrova_license}")
set(KESTROVA_COPYRIGHT ${CMAKE_MATCH_1})
string(REGEX REPLACE "^.*\n\n(Permission is hereby granted)" "\\1" kestrova_license_body
                     "${kestrova_license}")
string(STRIP "${kestrova_license_body}" kestrova_license_body)
string(REPLACE "\n\n" "\n.\n" kestrova_license_body "${kestrova_license_body}")
string(REPLACE "\n" "\n " KESTROVA_LICENSE_TEXT " ${kestrova_license_body}")
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/copyright.in
               ${PROJECT_BINARY_DIR}/packaging/debian/copyright @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/debian/copyright DESTINATION ${kestrova_doc_dir})

# The changelog of a package without a Debian revision (a native one):
# changelog.gz, one entry for this version, dated on the release day.
string(TIMESTAMP KESTROVA_CHANGELOG_DATE "%a, %d %b %Y 00:00:00 +0000" UTC)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in
               ${PROJECT_BINARY_DIR}/packaging/debian/changelog @ONLY)
kestrova_gzip_file(${PROJECT_BINARY_DIR}/packaging/debian/changelog kestrova_changelog)
install(FILES ${kestrova_changelog} DESTINATION ${kestrova_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrova)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kestrova developers")
set(CPACK_PACKAGE_CONTACT ${KESTROVA_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop backup with a version history of every file")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KESTROVA_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KESTROVA_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The windows need one of Qt's platform plugins, which no library links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Kestrova backs up the folders you choose to a drive of your own, once a
day at the time you set or whenever you ask. Each new or changed file is
copied into a dated folder and recorded, with its MD5 digest, as a new
version in an SQLite catalogue kept beside the copies. Every version can be
browsed as a folder tree, restored, and compared with the current file.

The package holds the desktop application, kestrova-cli for terminals and
scripts, and kestrova-context-menu, which adds the entry View All Versions
to the file managers' menus.")

include(CPack)
