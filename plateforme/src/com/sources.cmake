# The component runtime: apartments, loaded servers, object creation,
# identifier texts and the task allocator.
target_sources(plateforme PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/appartement.cc
  ${CMAKE_CURRENT_LIST_DIR}/chemin_serveur.cc
  ${CMAKE_CURRENT_LIST_DIR}/serveurs_charges.cc
  ${CMAKE_CURRENT_LIST_DIR}/texte_guid.cc
  ${CMAKE_CURRENT_LIST_DIR}/com.cc)
