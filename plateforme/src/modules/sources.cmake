# Loaded modules: LoadLibraryA and its companions, over the dynamic loader.
target_sources(plateforme PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NomsModule.cc
  ${CMAKE_CURRENT_LIST_DIR}/TableModules.cc
  ${CMAKE_CURRENT_LIST_DIR}/modules.cc)
