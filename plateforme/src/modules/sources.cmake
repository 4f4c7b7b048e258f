# Loaded modules: LoadLibraryA and its companions, over the dynamic loader.
target_sources(plateforme PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/noms_module.cc
  ${CMAKE_CURRENT_LIST_DIR}/table_modules.cc
  ${CMAKE_CURRENT_LIST_DIR}/modules.cc)
