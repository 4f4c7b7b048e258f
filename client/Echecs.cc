#include "client/Echecs.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "plateforme/affichage.h"
#include "plateforme/langue.h"

namespace {

// Appends 'chemin' to texte, escaped as the platform's tools show outside
// text, so that every program of the project quotes a name the same way.
void AjouterCite(std::string& texte, const std::string& chemin) {
  texte.push_back('\'');
  plateforme::AjouterAffichable(chemin, &texte);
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
  if (erreur == 0) return _("unknown error");
  return std::strerror(erreur);
}

std::string Hexadecimal(long resultat) {
  char texte[16];
  // Only the low 32 bits are printed: -2147467259 gives 0x80004005, even where long has 64 bits.
  std::snprintf(texte, sizeof texte, "0x%08X",
                static_cast<unsigned>(static_cast<uint32_t>(resultat)));
  return texte;
}

void Noter(std::string& echec, const char* modele, const std::string& chemin) {
  const std::string_view texte(modele);
  // The placeholder as the template or its translation writes it.
  size_t marque = texte.find("%s"), longueur = 2;
  // npos is the largest size_t, so an absent form loses to a present one; with neither, marque
  // stays npos and the whole template is kept.
  if (const size_t numero = texte.find("%1$s"); numero < marque) marque = numero, longueur = 4;
  echec.assign(texte.substr(0, marque));
  if (marque == std::string_view::npos) return;
  AjouterCite(echec, chemin);
  echec.append(texte.substr(marque + longueur));
}

std::string RaisonNoyau(unsigned long code) {
  // ERROR_NOT_ENOUGH_MEMORY, which the kernel layer gives for EAGAIN too.
  if (code == 8) {
    return _(
        "resources exhausted: too many processes or threads for this user (ulimit -u), or no "
        "memory left");
  }
  return plateforme::Former(_("system error %s"), {std::to_string(code)});
}
