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

install(FILES docs/man/quelvar.1 docs/man/enregistreur.1 docs/man/registre.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES exemples/moyenne.cpp DESTINATION ${CMAKE_INSTALL_DOCDIR}/exemples)

set(CPACK_PACKAGE_NAME quelvar)
set(CPACK_PACKAGE_VENDOR "quelvar developers")
set(CPACK_PACKAGE_CONTACT "quelvar developers <dev@quelvar.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "C++ source to HTML converter with its component server")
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
include(CPack)
