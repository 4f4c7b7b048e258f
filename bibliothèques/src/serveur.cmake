# The server's part of the library: the object model and the registry helpers.
target_sources(bibliotheques PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CompteurModule.cc
  ${CMAKE_CURRENT_LIST_DIR}/ObjetCompte.cc
  ${CMAKE_CURRENT_LIST_DIR}/FabriqueBase.cc
  ${CMAKE_CURRENT_LIST_DIR}/registry.cc
  ${CMAKE_CURRENT_LIST_DIR}/Enregistrement.cc)
