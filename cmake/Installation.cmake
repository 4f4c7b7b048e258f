# Installation and the Debian package.
#
# Programs go to bin/, libplateforme.so and the two component servers,
# Oustrane.so and Ecritures.so, to the library
# directory, the manuals to share/man/man1. Run paths are relative to the
# installed file, so nothing needs LD_LIBRARY_PATH wherever the tree lands.
#
# The installed files keep these paths in the build tree as well, rather
# than a path of the build tree's own: CMake would pad that one with empty
# entries to leave room for the installed path, and the loader reads an
# empty entry as the current directory, where anybody's libc.so.6 might be
# lying. The programs also look in their own directory, where the build
# tree keeps the libraries. bin_vers_lib comes from the top-level list.

# enregistreur looks for a server named without a directory in the library
# directory of the tree it was installed in, as well as beside itself.
target_compile_definitions(enregistreur PRIVATE ENREGISTREUR_BIN_VERS_LIB="${bin_vers_lib}")

foreach(programme quelvar enregistreur registre)
  set_target_properties(${programme} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_vers_lib}:$ORIGIN"
                                                BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${programme} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()

set_target_properties(plateforme PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS plateforme LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP)
foreach(serveur Oustrane Ecritures)
  set_target_properties(${serveur} PROPERTIES INSTALL_RPATH "$ORIGIN" BUILD_WITH_INSTALL_RPATH ON)
  install(TARGETS ${serveur} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endforeach()

# The manuals are installed compressed, as Debian's policy asks of every
# package (man reads them either way); -n keeps the name and time out of
# the archive, so that two builds give the same bytes.
find_program(GZIP gzip REQUIRED)
set(manuels_compresses)
foreach(manuel quelvar enregistreur registre)
  set(compresse ${CMAKE_BINARY_DIR}/man/${manuel}.1.gz)
  add_custom_command(
    OUTPUT ${compresse}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND ${GZIP} -9n -c ${CMAKE_SOURCE_DIR}/docs/man/${manuel}.1 > ${compresse}
    DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/${manuel}.1
    VERBATIM)
  list(APPEND manuels_compresses ${compresse})
endforeach()
add_custom_target(manuels ALL DEPENDS ${manuels_compresses})
install(FILES ${manuels_compresses} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# What Debian asks of every package beside its files: the copyright and a
# changelog in the documentation directory, compressed like the manuals.
configure_file(cmake/paquet/changelog.in ${CMAKE_BINARY_DIR}/paquet/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/paquet/changelog.gz
  COMMAND ${GZIP} -9n -c ${CMAKE_BINARY_DIR}/paquet/changelog > ${CMAKE_BINARY_DIR}/paquet/changelog.gz
  DEPENDS ${CMAKE_BINARY_DIR}/paquet/changelog
  VERBATIM)
add_custom_target(journal_paquet ALL DEPENDS ${CMAKE_BINARY_DIR}/paquet/changelog.gz)
install(FILES cmake/paquet/copyright ${CMAKE_BINARY_DIR}/paquet/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES exemples/moyenne.cpp DESTINATION ${CMAKE_INSTALL_DOCDIR}/exemples)

set(CPACK_PACKAGE_NAME quelvar)
set(CPACK_PACKAGE_VENDOR "quelvar developers")
set(CPACK_PACKAGE_CONTACT "quelvar developers <dev@quelvar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "C++ source to HTML converter with its component server")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "quelvar turns a C++ source file into an HTML page, with its keywords and\n"
       "preprocessor directives in colour, through a three-thread pipeline. Its\n"
       "keyword validator and character translators are components of the\n"
       "servers Oustrane.so and Ecritures.so, which it reaches through a\n"
       "component runtime and a registry of its own platform layer.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_STRIP_FILES ON)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libsqlite3-0")
endif()
# libplateforme.so is a shared library in the library directory: its
# shlibs file lets other packages depend on it, and the loader's cache is
# refreshed by the ldconfig trigger (CPack's own scripts call ldconfig as
# well, which lintian notes and which does no harm: HACKING.md).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/cmake/paquet/triggers)
include(CPack)
