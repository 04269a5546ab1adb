# The version every program reports, and what `cmake --install` and
# `cpack` put on a machine.

# One version text for all programs (src/core/version.cpp).
target_compile_definitions(tavo_core PRIVATE TAVO_VERSION="${PROJECT_VERSION}")

# The package is the toolchain, tavo; its documentation lives under its name.
set(CMAKE_INSTALL_DOCDIR "share/doc/tavo")
include(GNUInstallDirs)

# The macro library of the installation: the last place tavo looks for one.
set(TAVO_INSTALLED_LIBRARY "${CMAKE_INSTALL_FULL_DATADIR}/tavo/system.lib")
target_compile_definitions(tavo_cli PRIVATE TAVO_INSTALLED_LIBRARY="${TAVO_INSTALLED_LIBRARY}")

# The executables go in stripped (`cmake --install` strips only when asked;
# the debug information of a RelWithDebInfo build is most of tavo's size).
install(CODE "set(CMAKE_INSTALL_DO_STRIP TRUE)")
install(TARGETS tavoc tavo tavodump RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages, made from their scdoc sources when scdoc is there, and
# installed compressed (without a time stamp, so the package is
# reproducible); man/NAME.1 is the page as mandoc lints it.
find_program(SCDOC scdoc)
find_program(GZIP gzip)
if(SCDOC AND GZIP)
  set(TAVO_MAN_PAGES)
  foreach(page tavo.1 tavoc.1 tavodump.1)
    set(out ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(
      OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${SCDOC} < ${CMAKE_SOURCE_DIR}/docs/man/${page}.scd > ${out}
      COMMAND ${GZIP} -9nf -k ${out}
      DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${page}.scd
      COMMENT "Manual page ${page}"
      VERBATIM)
    list(APPEND TAVO_MAN_PAGES ${out}.gz)
  endforeach()
  add_custom_target(man ALL DEPENDS ${TAVO_MAN_PAGES})
  # The pages as mandoc reads them: no errors (scdoc's paragraph marks draw
  # mandoc's style warnings, which are not counted).
  find_program(MANDOC mandoc)
  if(MANDOC AND TAVOC_TESTS)
    add_test(NAME ManPages.MandocFindsNoErrors
             COMMAND ${MANDOC} -T lint -W error ${CMAKE_BINARY_DIR}/man/tavo.1
                     ${CMAKE_BINARY_DIR}/man/tavoc.1 ${CMAKE_BINARY_DIR}/man/tavodump.1)
  endif()
  install(FILES ${TAVO_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "scdoc or gzip not found: no manual pages")
endif()

# Shell completion where bash-completion and zsh look for it.
install(FILES completions/tavo.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME tavo)
install(CODE "file(CREATE_LINK tavo
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/bash-completion/completions/tavoc\"
  SYMBOLIC)")
install(FILES completions/_tavo DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

# The Vim files below the directory every Vim searches for add-ons.
install(DIRECTORY editors/vim/ftdetect editors/vim/ftplugin editors/vim/syntax
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vim/vimfiles)

# The reference and the examples.
# docs/checks.md: the checks' rule pages, which SARIF results and the editor
# link to (tavo finds them at ../share/doc/tavo beside itself).
install(FILES docs/reference.md docs/checks.md README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package (`cpack` in the build directory): what Debian's policy
# asks of every package besides the files above, its copyright and its
# changelog (compressed without a time stamp, so the package is reproducible).
install(FILES packaging/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
if(GZIP)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${GZIP} -9nf -k ${CMAKE_BINARY_DIR}/packaging/changelog
    DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog
    COMMENT "Package changelog"
    VERBATIM)
  add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
  install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavo)
set(CPACK_PACKAGE_VENDOR "The TAVOC developers")
set(CPACK_PACKAGE_CONTACT "The TAVOC developers <tavoc@orvik.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compiler and toolchain for the Orvik motion controller")
# (The summary is the first line; CPack indents these.)
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TAVO is the programming language of the Orvik motion-controller card.\n"
    "This package compiles TAVO programs into the download files the card\n"
    "loads: tavoc reproduces the controller's own compiler byte for byte,\n"
    "tavo builds from a shell, make or ninja with diagnostics editors read,\n"
    "checks, reports planned moves as a web page, dumps download files and\n"
    "serves editors as a language server.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvik.example/tavoc")
# The shared libraries the executables link, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# What `cmake --install` puts where, checked by the tests (cmake/check_install.cmake).
if(TAVOC_TESTS)
  if(SCDOC AND GZIP)
    set(TAVO_CHECK_MAN_PAGES ON)
  else()
    set(TAVO_CHECK_MAN_PAGES OFF)
  endif()
  add_test(NAME Install.PutsEverythingInPlace
           COMMAND ${CMAKE_COMMAND} -DBUILD=${CMAKE_BINARY_DIR} -DMAN_PAGES=${TAVO_CHECK_MAN_PAGES}
                   -DBUILT_tavo=$<TARGET_FILE:tavo> -DBUILT_tavoc=$<TARGET_FILE:tavoc>
                   -P ${CMAKE_SOURCE_DIR}/cmake/check_install.cmake)
  set_tests_properties(Install.PutsEverythingInPlace PROPERTIES RUN_SERIAL ON)
endif()
