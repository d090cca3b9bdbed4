# What `cmake --install` puts where (GNUInstallDirs, any prefix), the
# Debian package made by `cpack -G DEB`, and the tests that hold the
# installed files to their lints.
#
#   bin/vantaro, bin/vantaro-cli
#   libexec/vantaro/Bivisore                 the side-by-side launcher
#   share/vantaro/FineDest.wav, FineJob.wav  the copy job's voice messages
#   share/applications/, share/icons/hicolor/scalable/apps/, share/metainfo/
#   share/man/man1/vantaro.1.gz, vantaro-cli.1.gz
#   share/bash-completion/completions/vantaro-cli
#
# The program finds its sounds and launcher from its own folder (see
# platform/ProgramFiles.h), so the package may use another prefix than the
# build.

set(VT_APP_ID org.vantaro.vantaro)
set(VANTARO_HOMEPAGE "https://vantaro.example" CACHE STRING "Home page of the program, named in the package and the AppStream data")
set(VANTARO_DEVELOPER "Quadrel" CACHE STRING "Who makes the program, for the AppStream data")
set(VANTARO_MAINTAINER "Quadrel <vantaro@vantaro.example>" CACHE STRING "Maintainer of the Debian package")
# The date the manual pages carry: that of their last change.
set(VT_MAN_DATE "2026-12-13")

# The manual pages: the version filled in, then compressed as Debian has
# them.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VT_MAN_PAGES)
foreach(page vantaro vantaro-cli)
  configure_file(man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.1.gz
    COMMAND ${GZIP_PROGRAM} -9nkf ${PROJECT_BINARY_DIR}/man/${page}.1
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page}.1
    COMMENT "Compressing ${page}.1")
  list(APPEND VT_MAN_PAGES ${PROJECT_BINARY_DIR}/man/${page}.1.gz)
endforeach()
add_custom_target(manpages ALL DEPENDS ${VT_MAN_PAGES})

configure_file(resources/linux/${VT_APP_ID}.metainfo.xml.in ${PROJECT_BINARY_DIR}/${VT_APP_ID}.metainfo.xml @ONLY)

install(TARGETS vantaro-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_BINARY_DIR}/man/vantaro-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# bash-completion loads a command's completion from its completionsdir
# (pkg-config) and from share/bash-completion/completions under each of
# XDG_DATA_DIRS (/usr/local/share and /usr/share unless set). Its own
# folder is taken when the install goes to its prefix; the destination stays
# relative, so that the package can have a prefix of its own.
set(VT_COMPLETIONS_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
pkg_get_variable(VT_BASHCOMP_DIR bash-completion completionsdir)
pkg_get_variable(VT_BASHCOMP_PREFIX bash-completion prefix)
if(VT_BASHCOMP_DIR AND VT_BASHCOMP_PREFIX STREQUAL CMAKE_INSTALL_PREFIX)
  file(RELATIVE_PATH VT_COMPLETIONS_DIR ${CMAKE_INSTALL_PREFIX} ${VT_BASHCOMP_DIR})
endif()
install(FILES resources/linux/vantaro-cli.bash RENAME vantaro-cli DESTINATION ${VT_COMPLETIONS_DIR})

if(VANTARO_GUI)
  install(TARGETS vantaro RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(PROGRAMS scripts/Bivisore DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/vantaro)
  install(FILES resources/sounds/FineDest.wav resources/sounds/FineJob.wav DESTINATION ${CMAKE_INSTALL_DATADIR}/vantaro)
  install(FILES resources/linux/${VT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES resources/linux/vantaro.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_BINARY_DIR}/${VT_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${PROJECT_BINARY_DIR}/man/vantaro.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# The Debian package: its dependencies are those dpkg-shlibdeps finds for
# the executables, plus the Qt plugins the window loads at run time.
set(CPACK_PACKAGE_NAME vantaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VANTARO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy, check and catalogue a film collection kept on many disks")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "copy, check and catalogue a film collection kept on many disks
 Vantaro copies a list of files and folders to several destinations in turn,
 checks the films of a folder against a personal film archive or a disk
 scanned before, scans whole disks into a catalogue, finds duplicate titles
 and renames files. Its windows are in Italian. The command vantaro-cli
 gives the same functions to a terminal or a script.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VANTARO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libavformat is loaded by name when a file first needs it, and libpq when a
# catalogue on a server is first opened, so dpkg-shlibdeps cannot see them:
# the packages of the versions the build's headers name.
string(REGEX MATCH "^[0-9]+" VT_AVFORMAT_MAJOR "${LIBAV_libavformat_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libavformat${VT_AVFORMAT_MAJOR}, libpq5")
if(VANTARO_GUI)
  # The player of a first start is xdg-open: PLAY works out of the box.
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", qt6-qpa-plugins, qt6-translations-l10n, xdg-utils")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mpv")
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)

# Lints of the installed files, and the manual and completion held to --help.
add_test(NAME ManPagesRenderWithoutWarnings
         COMMAND ${PROJECT_SOURCE_DIR}/tests/install/man-warnings.sh
                 ${PROJECT_BINARY_DIR}/man/vantaro.1 ${PROJECT_BINARY_DIR}/man/vantaro-cli.1)
add_test(NAME ManPageNamesEverySubcommandAndOption
         COMMAND ${PROJECT_SOURCE_DIR}/tests/install/man-matches-help.sh
                 $<TARGET_FILE:vantaro-cli> ${PROJECT_SOURCE_DIR}/man/vantaro-cli.1.in)
add_test(NAME BashCompletionOffersSubcommandsOptionsAndFolders
         COMMAND ${PROJECT_SOURCE_DIR}/tests/install/completion.sh
                 $<TARGET_FILE:vantaro-cli> ${PROJECT_SOURCE_DIR}/resources/linux/vantaro-cli.bash)
if(VANTARO_GUI)
  add_test(NAME DesktopEntryAndMetainfoValidate
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install/desktop-lints.sh
                   ${PROJECT_SOURCE_DIR}/resources/linux/${VT_APP_ID}.desktop
                   ${PROJECT_BINARY_DIR}/${VT_APP_ID}.metainfo.xml)
  # Builds the package, installs it with apt-get, runs both programs from
  # the installed paths and removes it: only as root, skipped otherwise.
  if(NOT VANTARO_SANITIZE)
    add_test(NAME DebianPackageInstallsAndRuns
             COMMAND ${PROJECT_SOURCE_DIR}/scripts/package-test.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(DebianPackageInstallsAndRuns PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 RUN_SERIAL ON)
  endif()
endif()
