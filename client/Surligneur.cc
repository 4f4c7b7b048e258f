#include "client/Surligneur.h"

#include <array>
#include <cstdint>

#include "client/RenduOctets.h"

namespace {

// What a byte can do in a token, from one table lookup. The classes hold
// only bytes below 0x80 and do not depend on a locale; '_' is punctuation
// but never separates (my_name is one word), so it counts as a word byte.
constexpr uint8_t kOctetDeMot = 0;
constexpr uint8_t kEspace = 1;
constexpr uint8_t kPonctuation = 2;  // punctuation other than '_'

constexpr std::array<uint8_t, 256> kClasses = [] {
  std::array<uint8_t, 256> classes{};
  for (int o = 0; o < 256; ++o) {
    const bool espace = (o >= 0x09 && o <= 0x0D) || o == 0x20;
    const bool ponctuation = (o >= 0x21 && o <= 0x2F) || (o >= 0x3A && o <= 0x40) ||
                             (o >= 0x5B && o <= 0x60) || (o >= 0x7B && o <= 0x7E);
    classes[o] = espace ? kEspace : (ponctuation && o != '_') ? kPonctuation : kOctetDeMot;
  }
  return classes;
}();

inline uint8_t ClasseDe(char o) { return kClasses[static_cast<unsigned char>(o)]; }

// The end of the run of bytes of class `classe` that starts at `debut`.
inline size_t FinDeSuite(std::string_view source, size_t debut, uint8_t classe) {
  size_t i = debut;
  while (i < source.size() && ClasseDe(source[i]) == classe) ++i;
  return i;
}

using rendu::kTailleBloc;
using rendu::Rendre;

// Colorer on the token's own string: the common case (no mark-up) then
// costs no copy.
template <const MarquesCouleur& marques>
void ColorerEnPlace(std::string& jeton, IValidationMotsCles* validateur) {
  std::string_view marque;
  if (!jeton.empty() && jeton[0] == '#') {
    marque = marques.directive;
  } else {
    BYTE trouve = 0;
    // The word ends at its first NUL, as c_str() gives it.
    validateur->EstMotCle(jeton.c_str(), &trouve);
    if (trouve == 0) return;
    marque = marques.mot_cle;
  }
  jeton.insert(0, marque);
  jeton.append(marques.fin);
}

// `texte` wrapped in `marque` and the closing mark-up, in one allocation.
template <const MarquesCouleur& marques>
std::string Marque(std::string_view marque, std::string_view texte) {
  std::string html;
  html.reserve(marque.size() + texte.size() + marques.fin.size());
  html.append(marque).append(texte).append(marques.fin);
  return html;
}

// ExtraireJeton with either translator and either mark-up; the mark-up is
// a constant of the instance, so that its lengths are known where it is
// copied.
template <class Traducteur, const MarquesCouleur& marques>
std::string Extraire(TexteEnAttente& attente, IValidationMotsCles* validateur,
                     Traducteur* traducteur) {
  const std::string_view source = attente.Vue();
  if (source.empty()) {
    std::string html;
    ColorerEnPlace<marques>(html, validateur);
    return html;
  }

  const auto premier = static_cast<unsigned char>(source[0]);
  // '#' opens a directive whatever its class; a byte above 0x7F is a word
  // byte by the table.
  const uint8_t classe = premier == '#' ? kOctetDeMot : ClasseDe(source[0]);
  if (classe == kEspace) {
    // Copied unchanged, without a translation.
    const size_t fin = FinDeSuite(source, 1, kEspace);
    std::string html(source.data(), fin);
    attente.Retirer(fin);
    return html;
  }
  // The first byte qualifies by construction, '#' included.
  const size_t fin = FinDeSuite(source, 1, classe);
  // One byte more than is ever filled, for the validator's terminator.
  char bloc[kTailleBloc + 1];
  std::string html;
  const size_t taille = Rendre(source, fin, traducteur, bloc, html);
  attente.Retirer(fin);

  const std::string_view rendu(bloc, taille);
  if (classe == kPonctuation || !html.empty()) {
    html.append(rendu);
    if (classe != kPonctuation) ColorerEnPlace<marques>(html, validateur);
    return html;
  }
  // A directive or a word that fits in the block: coloured from there, as
  // Colorer colours its HTML, so that its string is made once, mark-up
  // included.
  if (!rendu.empty() && rendu[0] == '#') return Marque<marques>(marques.directive, rendu);
  BYTE trouve = 0;
  bloc[taille] = '\0';
  validateur->EstMotCle(bloc, &trouve);
  if (trouve != 0) return Marque<marques>(marques.mot_cle, rendu);
  return std::string(rendu);
}

}  // namespace

std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionAsciiHtml* traducteur) {
  return Extraire<ITraductionAsciiHtml, kMarquesPolices>(attente, validateur, traducteur);
}

std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionUnicodeHtml* traducteur) {
  return Extraire<ITraductionUnicodeHtml, kMarquesPolices>(attente, validateur, traducteur);
}

std::string ExtraireJetonAuxClasses(TexteEnAttente& attente, IValidationMotsCles* validateur,
                                    ITraductionAsciiHtml* traducteur) {
  return Extraire<ITraductionAsciiHtml, kMarquesClasses>(attente, validateur, traducteur);
}

std::string ExtraireJetonAuxClasses(TexteEnAttente& attente, IValidationMotsCles* validateur,
                                    ITraductionUnicodeHtml* traducteur) {
  return Extraire<ITraductionUnicodeHtml, kMarquesClasses>(attente, validateur, traducteur);
}

std::string Colorer(const std::string& jeton, IValidationMotsCles* validateur) {
  std::string html(jeton);
  ColorerEnPlace<kMarquesPolices>(html, validateur);
  return html;
}
