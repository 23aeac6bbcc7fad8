# The Debian package (CPack, DEB generator): the three programs a user runs, the udev rule that
# lets them open a controller without root, the launcher entry, AppStream data and icons, manual
# pages, bash completions, the changelog and the copyright file with the embedded font's licence.
#
# Files that are made rather than copied (icons, compressed manual pages, changelog, copyright,
# AppStream data) are built by the target vtr_package_files; vtr_package_contents builds them and
# the programs, and `cpack --config <build>/CPackConfig.cmake` then makes the package.
# Paths are relative to the packaging prefix /usr.

set(KELO_APP_ID com.kelo.vtrupdater)
# The day this project version was released; bump it with the version.
set(KELO_RELEASE_DATE 2026-12-13)
set(KELO_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 12:00:00 +0000")
set(KELO_PACKAGE_MAINTAINER "Kelo Linux Packaging <linux-packaging@kelo.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(package_source ${PROJECT_SOURCE_DIR}/resources)
set(package_build ${CMAKE_BINARY_DIR}/package-files)
set(package_doc share/doc/vtr-updater)
set(package_files "")

# Icons for the hicolor theme at the sizes launchers and menus ask for, and the SVG itself.
set(icon_source ${package_source}/skin/pictures/AppIcon.svg)
foreach(size 16 22 24 32 48 64 128 256)
  set(icon ${package_build}/icons/${size}x${size}/${KELO_APP_ID}.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${package_build}/icons/${size}x${size}
    COMMAND ${KELO_RSVG_CONVERT} --width ${size} --height ${size} --format png --output ${icon} ${icon_source}
    DEPENDS ${icon_source}
    COMMENT "Rendering the ${size}x${size} launcher icon"
    VERBATIM)
  list(APPEND package_files ${icon})
  install(FILES ${icon} DESTINATION share/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${icon_source} DESTINATION share/icons/hicolor/scalable/apps RENAME ${KELO_APP_ID}.svg)

# Manual pages, compressed without a time stamp so that the package is reproducible.
foreach(program vtr-updater vtr-flash vtr-devices)
  set(page ${package_build}/man/${program}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${package_source}/man/${program}.1 ${page}
    COMMAND gzip -9nf ${page}
    DEPENDS ${package_source}/man/${program}.1
    COMMENT "Compressing the manual page of ${program}"
    VERBATIM)
  list(APPEND package_files ${page}.gz)
  install(FILES ${page}.gz DESTINATION share/man/man1)
  install(FILES ${package_source}/completion/${program} DESTINATION share/bash-completion/completions)
endforeach()

# The changelog, compressed likewise.
configure_file(${package_source}/package/changelog.in ${package_build}/doc/changelog @ONLY)
add_custom_command(OUTPUT ${package_build}/doc/changelog.gz
  COMMAND gzip -9nkf ${package_build}/doc/changelog
  DEPENDS ${package_build}/doc/changelog
  COMMENT "Compressing the package changelog"
  VERBATIM)
list(APPEND package_files ${package_build}/doc/changelog.gz)
install(FILES ${package_build}/doc/changelog.gz DESTINATION ${package_doc})

# The copyright file: ours, then the embedded font's copyright and licence as its Debian package
# states them, read from the system when the build is configured.
find_file(KELO_FONT_COPYRIGHT copyright PATHS /usr/share/doc/fonts-inter NO_DEFAULT_PATH)
if(NOT KELO_FONT_COPYRIGHT)
  message(FATAL_ERROR "The copyright of the embedded font (Debian package fonts-inter) is missing; run scripts/install-deps")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELO_FONT_COPYRIGHT} ${package_source}/package/copyright.in)
file(READ ${package_source}/package/copyright.in copyright)
string(CONFIGURE "${copyright}" copyright @ONLY)
file(READ ${KELO_FONT_COPYRIGHT} font_copyright)
file(WRITE ${package_build}/doc/copyright "${copyright}${font_copyright}")
install(FILES ${package_build}/doc/copyright DESTINATION ${package_doc})

# Desktop integration.
configure_file(${package_source}/desktop/${KELO_APP_ID}.metainfo.xml.in ${package_build}/${KELO_APP_ID}.metainfo.xml @ONLY)
install(FILES ${package_build}/${KELO_APP_ID}.metainfo.xml DESTINATION share/metainfo)
install(FILES ${package_source}/desktop/${KELO_APP_ID}.desktop DESTINATION share/applications)

install(FILES ${package_source}/udev/70-kelo-vantor.rules DESTINATION lib/udev/rules.d)
# The firmware image travels once, in vtr-updater; the installed vtr-flash (vtr-flash-installed,
# named vtr-flash) maps it from there.
install(TARGETS vtr-updater vtr-flash-installed vtr-devices RUNTIME DESTINATION bin)

add_custom_target(vtr_package_files ALL DEPENDS ${package_files})
add_custom_target(vtr_package_contents DEPENDS vtr_package_files vtr-updater vtr-flash-installed vtr-devices)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vtr-updater)
set(CPACK_PACKAGE_VENDOR Kelo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for Vantor keyboard controllers")
set(CPACK_PACKAGE_DESCRIPTION
    "The VTR Updater finds a Vantor keyboard controller (49, 61 or 88 keys)
on USB, shows its firmware revision beside the one the updater carries
and updates it over USB DFU 1.1. The firmware image travels inside the
programs; no network connection is needed.

The package holds the updater's window (vtr-updater), its command-line
counterpart for scripts (vtr-flash), a lister of the maker's devices
(vtr-devices), and a udev rule that lets the user at the seat open the
controllers without root rights.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KELO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies are those of the libraries the programs actually link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${package_source}/package/postinst ${package_source}/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# gzip: the two programs that carry the 366 MB firmware image make most of the 750 MB installed;
# the image is mostly zeros, so every method gives a package of one or two MB, and gzip packs
# quicker than xz (the package tests make it on every run). zstd would be quicker still, but
# lintian on Debian 12 rejects a package compressed with it.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
include(CPack)
