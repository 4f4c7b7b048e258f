# The test build of libplateforme.so, plateforme_essais: the shipped
# library's sources, definitions and links, with its internal store
# interface exported and the seams the tests need (a store in memory, a
# store that fails chosen operations, their installation under the Reg*
# calls: plateforme/registre_magasin.h here). It bears the shipped
# library's file name and soname, in a directory of its own that only the
# tests' run path names, so that a server a test loads (linked to the
# shipped library) shares the test's copy and the store it installed. It is
# never installed: nothing the programs load can swap the store under the
# trust checks.
set(proprietes SOURCES COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES LINK_LIBRARIES
               LINK_OPTIONS)
foreach(propriete ${proprietes})
  get_target_property(valeur plateforme ${propriete})
  if(NOT valeur)
    set(valeur "")
  endif()
  set(livree_${propriete} "${valeur}")
endforeach()

add_library(plateforme_essais SHARED ${livree_SOURCES}
  essais/installation.cc
  essais/magasin_defaillant.cc
  essais/magasin_memoire.cc)
target_compile_definitions(plateforme_essais PRIVATE ${livree_COMPILE_DEFINITIONS}
                                             PUBLIC PLATEFORME_ESSAIS)
target_compile_options(plateforme_essais PRIVATE ${livree_COMPILE_OPTIONS})
target_include_directories(plateforme_essais PRIVATE ${livree_INCLUDE_DIRECTORIES})
# The tests reach the store interface (src/registre/magasin.h) and the seams.
target_include_directories(plateforme_essais PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                                    ${CMAKE_CURRENT_SOURCE_DIR}/essais
                                                    ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(plateforme_essais PUBLIC Threads::Threads PRIVATE ${livree_LINK_LIBRARIES})
target_link_options(plateforme_essais PRIVATE ${livree_LINK_OPTIONS})
set_target_properties(plateforme_essais PROPERTIES
  OUTPUT_NAME plateforme VERSION ${PROJECT_VERSION} SOVERSION 0
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/essais)
