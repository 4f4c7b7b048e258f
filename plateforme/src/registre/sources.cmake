# The registry: the Reg* calls, their batches and the SQLite store (the
# tests' stores are in plateforme/essais/).
find_package(SQLite3 REQUIRED)
target_sources(plateforme PRIVATE
  src/registre/appels.cc
  src/registre/entete.cc
  src/registre/faute_fichier.cc
  src/registre/lots.cc
  src/registre/magasin.cc
  src/registre/magasin_sqlite.cc
  src/registre/noms.cc
  src/registre/poignees.cc
  src/registre/schema.cc)
target_link_libraries(plateforme PRIVATE SQLite::SQLite3)
