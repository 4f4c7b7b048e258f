# Kernel services: handles, threads, mutexes, events, waits and Sleep.
target_sources(plateforme PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/arbitre.cc
  ${CMAKE_CURRENT_LIST_DIR}/attente.cc
  ${CMAKE_CURRENT_LIST_DIR}/cession.cc
  ${CMAKE_CURRENT_LIST_DIR}/evenement.cc
  ${CMAKE_CURRENT_LIST_DIR}/fil.cc
  ${CMAKE_CURRENT_LIST_DIR}/fil_courant.cc
  ${CMAKE_CURRENT_LIST_DIR}/mutex_noyau.cc
  ${CMAKE_CURRENT_LIST_DIR}/placement.cc
  ${CMAKE_CURRENT_LIST_DIR}/reglages.cc
  ${CMAKE_CURRENT_LIST_DIR}/sommeil.cc
  ${CMAKE_CURRENT_LIST_DIR}/table_poignees.cc)
