# The Debian package: `cpack -G DEB` in the build folder makes vemo_VERSION_ARCH.deb of what
# cmake/install.cmake installs, below /usr. The desktop and MIME databases are updated by the
# triggers of desktop-file-utils and shared-mime-info; the package needs no scripts of its own.

# The version is the programs' own (--version).
file(GLOB_RECURSE vemo_version_header ${CMAKE_SOURCE_DIR}/platform/version.h)
file(STRINGS ${vemo_version_header} vemo_version_line REGEX "kVersion\\[\\] = \"")
string(REGEX REPLACE ".*\"([^\"]+)\".*" "\\1" VEMO_VERSION "${vemo_version_line}")
if(NOT VEMO_VERSION MATCHES "^[0-9][0-9.]*$")
  message(FATAL_ERROR "no version found in platform/version.h (\"${vemo_version_line}\")")
endif()

set(VEMO_PACKAGE_MAINTAINER "vemo developers <vemo@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vemo)
set(CPACK_PACKAGE_VERSION ${VEMO_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music tracker for the OPL2 FM chip of the AdLib card")
# The long description, after the summary line; CPack indents it and marks the empty line.
set(CPACK_PACKAGE_DESCRIPTION
    "vemo is a keyboard-driven music tracker for the Yamaha YM3812 (OPL2), the
FM chip of the AdLib sound card, recreated whole from its DOS original: a
90-column text screen in a window, nine FM voices, 64 patterns, an order
list, 31 instruments with arpeggio lists, and a bit-exact emulation of the
chip. Songs export to WAV, FLAC and VGM; the notes of Amiga modules import.

vemoplay, the player, plays vemo songs from the command line or renders
them to sound files, chip traces and VGM files.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VEMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries the programs link (SDL2, libsndfile, libsoxr, zlib, RtMidi and the ALSA and JACK
# libraries under it) are found by dpkg-shlibdeps. Packages needed at run time that no program links are named here:
# console-data holds the PC font.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(VEMO_DEB_DEPENDS "console-data")
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${VEMO_DEB_DEPENDS}")
include(CPack)
