// TexteAffichable: control characters of outside text written out.
#include "plateforme/affichage.h"

namespace plateforme {

namespace {

// "\xHH", without a call that could allocate.
void Hexa(unsigned char octet, std::string* sortie) {
  static const char kChiffres[] = "0123456789abcdef";
  const char texte[4] = {'\\', 'x', kChiffres[octet >> 4], kChiffres[octet & 0xF]};
  sortie->append(texte, sizeof texte);
}

}  // namespace

void AjouterAffichable(std::string_view texte, std::string* sortie) {
  for (size_t i = 0; i < texte.size(); ++i) {
    const auto octet = static_cast<unsigned char>(texte[i]);
    if (octet == '\n') {
      sortie->append("\\n");
    } else if (octet == '\r') {
      sortie->append("\\r");
    } else if (octet == '\t') {
      sortie->append("\\t");
    } else if (octet < 0x20 || octet == 0x7F) {
      Hexa(octet, sortie);
    } else if (octet == 0xC2 && i + 1 < texte.size() &&
               static_cast<unsigned char>(texte[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(texte[i + 1]) <= 0x9F) {
      // A C1 control in UTF-8 (CSI is U+009B): terminals act on it too.
      Hexa(octet, sortie);
      Hexa(static_cast<unsigned char>(texte[++i]), sortie);
    } else {
      sortie->push_back(texte[i]);
    }
  }
}

std::string TexteAffichable(const std::string& texte) {
  std::string sortie;
  sortie.reserve(texte.size());
  AjouterAffichable(texte, &sortie);
  return sortie;
}

}  // namespace plateforme
