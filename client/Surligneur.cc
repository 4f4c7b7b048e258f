#include "client/Surligneur.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "bibliothèques/src/CopieCourte.h"
#include "client/DecodageUtf8.h"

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

constexpr std::string_view kMarqueDirective = "<font color=Blue>";
constexpr std::string_view kMarqueMotCle = "<font color=#ff6633>";
constexpr std::string_view kFinMarque = "</font>";

// The HTML of one token is gathered in a local block, so that a token that
// fits reaches its string in one copy, and a word can be put to the
// validator from the block before any string exists. What does not fit
// spills into a string a block at a time.
constexpr size_t kTailleBloc = 512;
// Texts up to this length (all of the server's) are copied without a call.
constexpr size_t kCourt = 8;

// Appends bloc[0, taille) to debordement; the block is then empty.
__attribute__((noinline)) void Deverser(std::string& debordement, const char* bloc, size_t taille) {
  debordement.append(bloc, taille);
}

// Renders source[0, fin) into bloc and debordement; returns how much of
// the block is filled. The byte translator is called once per byte, the
// translator of characters once per character decoded from the token's own
// bytes (a sequence cut at fin decodes byte by byte). Only the record's 64
// text bytes are ever read, whatever longueur says, and a failed call
// (record not filled) contributes nothing rather than the previous
// character's text. The count stays a local whose address is never taken,
// so that it lives in a register across the translator's calls.
template <class Traducteur>
size_t Rendre(std::string_view source, size_t fin, Traducteur* traducteur,
              char (&bloc)[kTailleBloc + 1], std::string& debordement) {
  // One record for the whole token, as the translator's contract has it;
  // zeroed so that nothing uninitialised is ever copied.
  TexteHtml texte{};
  size_t taille = 0;
  const std::string_view jeton = source.substr(0, fin);
  for (size_t i = 0; i < fin;) {
    HRESULT hr;
    if constexpr (std::is_same_v<Traducteur, ITraductionAsciiHtml>) {
      hr = traducteur->Traduire(static_cast<BYTE>(jeton[i]), &texte);
      ++i;
    } else {
      const utf8::Caractere c = utf8::Decoder(jeton, i);
      hr = traducteur->Traduire(c.point, &texte);
      i += c.longueur;
    }
    if (FAILED(hr)) continue;
    const size_t longueur = std::min<size_t>(texte.longueur, sizeof texte.caracteres);
    if (longueur > kTailleBloc - taille) [[unlikely]] {
      Deverser(debordement, bloc, taille);
      taille = 0;
    }
    if (longueur <= kCourt) [[likely]] {
      CopierCourt(bloc + taille, texte.caracteres, longueur);
    } else {
      std::memcpy(bloc + taille, texte.caracteres, longueur);
    }
    taille += longueur;
  }
  return taille;
}

// Colorer on the token's own string: the common case (no mark-up) then
// costs no copy.
void ColorerEnPlace(std::string& jeton, IValidationMotsCles* validateur) {
  std::string_view marque;
  if (!jeton.empty() && jeton[0] == '#') {
    marque = kMarqueDirective;
  } else {
    BYTE trouve = 0;
    // The word ends at its first NUL, as c_str() gives it.
    validateur->EstMotCle(jeton.c_str(), &trouve);
    if (trouve == 0) return;
    marque = kMarqueMotCle;
  }
  jeton.insert(0, marque);
  jeton.append(kFinMarque);
}

// `texte` wrapped in `marque` and the closing mark-up, in one allocation.
std::string Marque(std::string_view marque, std::string_view texte) {
  std::string html;
  html.reserve(marque.size() + texte.size() + kFinMarque.size());
  html.append(marque).append(texte).append(kFinMarque);
  return html;
}

// ExtraireJeton with either translator.
template <class Traducteur>
std::string Extraire(TexteEnAttente& attente, IValidationMotsCles* validateur,
                     Traducteur* traducteur) {
  const std::string_view source = attente.Vue();
  if (source.empty()) {
    std::string html;
    ColorerEnPlace(html, validateur);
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
    if (classe != kPonctuation) ColorerEnPlace(html, validateur);
    return html;
  }
  // A directive or a word that fits in the block: coloured from there, as
  // Colorer colours its HTML, so that its string is made once, mark-up
  // included.
  if (!rendu.empty() && rendu[0] == '#') return Marque(kMarqueDirective, rendu);
  BYTE trouve = 0;
  bloc[taille] = '\0';
  validateur->EstMotCle(bloc, &trouve);
  if (trouve != 0) return Marque(kMarqueMotCle, rendu);
  return std::string(rendu);
}

}  // namespace

std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionAsciiHtml* traducteur) {
  return Extraire(attente, validateur, traducteur);
}

std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionUnicodeHtml* traducteur) {
  return Extraire(attente, validateur, traducteur);
}

std::string Colorer(const std::string& jeton, IValidationMotsCles* validateur) {
  std::string html(jeton);
  ColorerEnPlace(html, validateur);
  return html;
}
