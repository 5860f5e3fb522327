# QvxPackage: installation layout, the manual page and guide PDF, and the
# Debian package (cpack -G DEB, see scripts/package.sh).
#
# The program lives in its own folder with help/ beside it, because the
# version reply names the guide as the program's folder + "/help/" + the
# guide's file name; /usr/bin holds a relative link to it. The build tree has
# the same shape: build/quorvex-bridge and build/help/<guide>.

set(QVX_PKG_NAME quorvex-bridge)
set(QVX_PKG_LIBDIR lib/${QVX_PKG_NAME})
set(QVX_PKG_DOCDIR share/doc/${QVX_PKG_NAME})
set(QVX_PKG_STAGE ${CMAKE_BINARY_DIR}/package-files)

# The manual page source carries the version and a date; the date follows
# SOURCE_DATE_EPOCH when it is set, so a rebuild can be reproduced.
string(TIMESTAMP QVX_GUIDE_DATE "%Y-%m-%d" UTC)
set(QVX_VERSION ${PROJECT_VERSION})
configure_file(${PROJECT_SOURCE_DIR}/docs/quorvex-bridge.1 ${QVX_PKG_STAGE}/quorvex-bridge.1 @ONLY)

find_program(QVX_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT ${QVX_PKG_STAGE}/quorvex-bridge.1.gz
  COMMAND ${QVX_GZIP} -9n -c ${QVX_PKG_STAGE}/quorvex-bridge.1 > ${QVX_PKG_STAGE}/quorvex-bridge.1.gz
  DEPENDS ${QVX_PKG_STAGE}/quorvex-bridge.1
  COMMENT "Compressing the manual page")

# Debian wants changelog.gz in the documentation folder; its newest entry
# must name the version being packaged.
file(STRINGS ${PROJECT_SOURCE_DIR}/docs/changelog QVX_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT QVX_CHANGELOG_HEAD MATCHES "^${QVX_PKG_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/changelog: the newest entry must be for version ${PROJECT_VERSION}"
                      " (found \"${QVX_CHANGELOG_HEAD}\")")
endif()
add_custom_command(
  OUTPUT ${QVX_PKG_STAGE}/changelog.gz
  COMMAND ${QVX_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/changelog > ${QVX_PKG_STAGE}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/changelog
  COMMENT "Compressing the changelog")

# The administrator's part of the README: its sections up to the build
# instructions.
add_custom_command(
  OUTPUT ${QVX_PKG_STAGE}/README.md
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/README.md
          -DOUTPUT=${QVX_PKG_STAGE}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/QvxReadmeSections.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/QvxReadmeSections.cmake
  COMMENT "Extracting the administrator sections of the README")

set(QVX_PKG_FILES ${QVX_PKG_STAGE}/quorvex-bridge.1.gz ${QVX_PKG_STAGE}/changelog.gz
                  ${QVX_PKG_STAGE}/README.md)

# The guide PDF is the manual page typeset by groff's PDF device, which
# Debian ships in the groff package (groff-base has no gropdf).
find_program(QVX_GROFF groff)
find_program(QVX_GROPDF gropdf)
if(QVX_GROFF AND QVX_GROPDF)
  set(QVX_GUIDE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help/${QVX_GUIDE_FILE_NAME})
  add_custom_command(
    OUTPUT ${QVX_GUIDE}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help
    COMMAND ${QVX_GROFF} -man -Tpdf -P-pa4 ${QVX_PKG_STAGE}/quorvex-bridge.1 > ${QVX_GUIDE}
    DEPENDS ${QVX_PKG_STAGE}/quorvex-bridge.1
    COMMENT "Typesetting the guide ${QVX_GUIDE_FILE_NAME}")
  list(APPEND QVX_PKG_FILES ${QVX_GUIDE})
  install(FILES ${QVX_GUIDE} DESTINATION ${QVX_PKG_LIBDIR}/help)
else()
  message(WARNING "groff with its PDF device (Debian package groff) not found: "
                  "the guide PDF is not built and the package cannot be made")
endif()
add_custom_target(qvx_docs ALL DEPENDS ${QVX_PKG_FILES})

file(MAKE_DIRECTORY ${QVX_PKG_STAGE}/bin)
file(CREATE_LINK ../${QVX_PKG_LIBDIR}/quorvex-bridge ${QVX_PKG_STAGE}/bin/quorvex-bridge SYMBOLIC)

install(TARGETS quorvex-bridge RUNTIME DESTINATION ${QVX_PKG_LIBDIR})
install(FILES ${QVX_PKG_STAGE}/bin/quorvex-bridge DESTINATION bin)
install(FILES ${QVX_PKG_STAGE}/quorvex-bridge.1.gz DESTINATION share/man/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/copyright ${QVX_PKG_STAGE}/changelog.gz
              ${QVX_PKG_STAGE}/README.md
        DESTINATION ${QVX_PKG_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/docs/examples/odbc.ini DESTINATION ${QVX_PKG_DOCDIR}/examples)

if(NOT (QVX_GROFF AND QVX_GROPDF))
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QVX_PKG_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Veltrana Software")
set(CPACK_PACKAGE_CONTACT "Veltrana Software <support@veltrana.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quorvex data extractor for the Hollimar importer")
# Debian wants the long description in lines of at most 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Reads a school's Quorvex SIS database, MySQL or MariaDB through an ODBC\n"
       "data source or a folder of MS Access databases, and writes the import\n"
       "files of the Hollimar importer: table files, the master file, attendance\n"
       "update files kept through a local SQLite cache, and the status files the\n"
       "importer watches. The importer starts it with one command per request.\n"
       "The manual page describes the commands for administrators.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without a driver the bridge can still read Access folders.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS odbc-mariadb)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
