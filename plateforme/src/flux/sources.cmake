# Text-mode streams: the CR LF and 0x1A conversions over block buffers.
target_sources(plateforme PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/conversion.cc
  ${CMAKE_CURRENT_LIST_DIR}/canal_descripteur.cc
  ${CMAKE_CURRENT_LIST_DIR}/tampon_entree.cc
  ${CMAKE_CURRENT_LIST_DIR}/tampon_sortie.cc
  ${CMAKE_CURRENT_LIST_DIR}/flux_texte.cc)
