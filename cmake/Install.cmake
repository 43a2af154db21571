# Installing TARSEN as GNU/Linux programs are installed: the program in bin/,
# its manual page in share/man/man1/, the README with the pictures it shows,
# the changelog and the copyright in share/doc/tarsen/, the completions where
# bash-completion, zsh and fish look for them; and the Debian package made
# from the same install.
include(GNUInstallDirs)

install(TARGETS tarsen RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install also drops the sections Debian's strip drops: the
# compilers' names in .comment, and .note.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/tarsen\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${CMAKE_SOURCE_DIR}/man/tarsen.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
              ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The completions as the build made them (the completions target).
install(FILES ${completions}/tarsen.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tarsen)
install(FILES ${completions}/_tarsen DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${completions}/tarsen.fish DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs FILES_MATCHING PATTERN "*.svg")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarsen)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "TARSEN maintainers <maintainers@tarsen.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "looks inside QBX Quick Libraries (.QLB files)")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
       "A full-screen text-mode utility, first written for DOS, that lists the code"
       "and data symbols of a Quick Library and the Quick Libraries of a directory,"
       "on the screen, on the printer or into a disk file. A command line answers"
       "the same questions for scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries the program needs become its dependencies, and
# libarchive, which it loads when it first reads an archive.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${TARSEN_LIBARCHIVE_PACKAGE} (>= ${LibArchive_VERSION})")
# The default printer is lp, when it is there.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS cups-client)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/CompressDocs.cmake)
include(CPack)
