#include "client/Echecs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

std::string Cite(const std::string& chemin) { return "'" + chemin + "'"; }

std::string Raison(int erreur) {
  if (erreur == 0) return "unknown error";
  return std::strerror(erreur);
}

std::string Hexadecimal(long resultat) {
  char texte[16];
  std::snprintf(texte, sizeof texte, "0x%08X",
                static_cast<unsigned>(static_cast<uint32_t>(resultat)));
  return texte;
}

void Noter(std::string& echec, const char* debut, const std::string& chemin, const char* fin) {
  echec.assign(debut);
  echec.append("'").append(chemin).append("'").append(fin);
}
