# The component runtime: apartments, loaded servers, object creation,
# identifier texts and the task allocator.
target_sources(plateforme PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Appartement.cc
  ${CMAKE_CURRENT_LIST_DIR}/CheminServeur.cc
  ${CMAKE_CURRENT_LIST_DIR}/ServeursCharges.cc
  ${CMAKE_CURRENT_LIST_DIR}/TexteGuid.cc
  ${CMAKE_CURRENT_LIST_DIR}/com.cc)
