#include "client/Echecs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Appends 'chemin' to texte, its control bytes escaped.
void AjouterCite(std::string& texte, const std::string& chemin) {
  static const char kChiffres[] = "0123456789abcdef";
  texte.push_back('\'');
  for (char c : chemin) {
    const auto octet = static_cast<unsigned char>(c);
    if (octet >= 0x20 && octet != 0x7F) {
      texte.push_back(c);
      continue;
    }
    texte.push_back('\\');
    if (c == '\n') {
      texte.push_back('n');
    } else if (c == '\r') {
      texte.push_back('r');
    } else if (c == '\t') {
      texte.push_back('t');
    } else {
      texte.push_back('x');
      texte.push_back(kChiffres[octet >> 4]);
      texte.push_back(kChiffres[octet & 0xF]);
    }
  }
  texte.push_back('\'');
}

}  // namespace

std::string Cite(const std::string& chemin) {
  std::string texte;
  texte.reserve(chemin.size() + 2);
  AjouterCite(texte, chemin);
  return texte;
}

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
  AjouterCite(echec, chemin);
  echec.append(fin);
}

std::string RaisonNoyau(unsigned long code) {
  // ERROR_NOT_ENOUGH_MEMORY, which the kernel layer gives for EAGAIN too.
  if (code == 8) {
    return "resources exhausted: too many processes or threads for this user (ulimit -u), or no "
           "memory left";
  }
  return "system error " + std::to_string(code);
}
