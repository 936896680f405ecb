# What `cmake --install BUILD [--prefix PREFIX]` puts where (GNUInstallDirs, paths below the
# prefix): the programs in bin/; the starter instruments and the example songs in share/vemo/,
# where the programs find them from their own folder; the manual and the README in
# share/doc/vemo/; and what the desktop needs: the desktop entry, the song file type, the icon,
# the AppStream metadata and the manual pages. scripts/check-install.sh checks the result.

# The programs, each with its manual page man/NAME.1. vemobank joins them when it exists.
set(vemo_programs vemo vemoplay)
if(TARGET vemobank)
  list(APPEND vemo_programs vemobank)
endif()
install(TARGETS ${vemo_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(vemo_share ${CMAKE_INSTALL_DATADIR}/vemo)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/instruments/ DESTINATION ${vemo_share}/instruments
        FILES_MATCHING PATTERN "*.ins")
file(GLOB vemo_example_songs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/examples/*.vm2)
install(FILES ${vemo_example_songs} DESTINATION ${vemo_share}/examples)

# The manual pages and the changelog go compressed, as Debian wants them (gzip -n: no name or
# time stamp inside, so that the package is the same from build to build).
set(vemo_gzipped)
foreach(program ${vemo_programs})
  set(page ${CMAKE_SOURCE_DIR}/man/${program}.1)
  if(NOT EXISTS ${page})
    message(WARNING "${program} has no manual page: write man/${program}.1")
    continue()
  endif()
  set(out ${CMAKE_BINARY_DIR}/man/${program}.1.gz)
  add_custom_command(OUTPUT ${out} COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND gzip -n -9 -c ${page} > ${out} DEPENDS ${page} VERBATIM)
  list(APPEND vemo_gzipped ${out})
  install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
set(vemo_changelog ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${vemo_changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
                   COMMAND gzip -n -9 -c ${CMAKE_SOURCE_DIR}/packaging/changelog > ${vemo_changelog}
                   DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(vemo_compressed_docs ALL DEPENDS ${vemo_gzipped} ${vemo_changelog})

install(FILES ${CMAKE_SOURCE_DIR}/VEMO.DOC ${CMAKE_SOURCE_DIR}/README.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright ${vemo_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The desktop: the menu entry (it opens songs: vemo FILE), the song file type of
# shared-mime-info, the icon and the AppStream metadata. Their databases are brought up to date
# by the triggers of desktop-file-utils and shared-mime-info when the package is installed; after
# `cmake --install` into a prefix of your own, run update-mime-database PREFIX/share/mime.
install(FILES ${CMAKE_SOURCE_DIR}/desktop/vemo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/vemo-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME vemo.xml)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/vemo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/desktop/io.github.vemo_tracker.vemo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
