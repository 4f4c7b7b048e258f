# Trust in the files that decide what code runs: the registry and the
# component servers (owners, modes, the directories and links on the way).
target_sources(plateforme PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/examen.cc
  ${CMAKE_CURRENT_LIST_DIR}/lien.cc
  ${CMAKE_CURRENT_LIST_DIR}/fichier_registre.cc
  ${CMAKE_CURRENT_LIST_DIR}/confiance.cc)
