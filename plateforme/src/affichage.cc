// TexteAffichable: control characters of outside text written out.
#include "plateforme/affichage.h"

#include <cstdio>

namespace plateforme {

namespace {

void Hexa(unsigned char octet, std::string* sortie) {
  char texte[5];
  std::snprintf(texte, sizeof texte, "\\x%02x", octet);
  sortie->append(texte);
}

}  // namespace

std::string TexteAffichable(const std::string& texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  for (size_t i = 0; i < texte.size(); ++i) {
    const auto octet = static_cast<unsigned char>(texte[i]);
    if (octet == '\n') {
      sortie += "\\n";
    } else if (octet == '\r') {
      sortie += "\\r";
    } else if (octet == '\t') {
      sortie += "\\t";
    } else if (octet < 0x20 || octet == 0x7F) {
      Hexa(octet, &sortie);
    } else if (octet == 0xC2 && i + 1 < texte.size() &&
               static_cast<unsigned char>(texte[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(texte[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8 (CSI is U+009B): terminals act on it too.
      Hexa(octet, &sortie);
      Hexa(static_cast<unsigned char>(texte[++i]), &sortie);
    } else {
      sortie += texte[i];
    }
  }
  return sortie;
}

}  // namespace plateforme
