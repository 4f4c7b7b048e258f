// The rendering of a token's bytes through a translator component, shared
// by the highlighter and the renderer of the page's options: each byte (or
// each character, for the translator of characters) gives the text the
// component answers, gathered in a block on the caller's stack.
//
// Header-only, so that the loop inlines into each caller; no state.
#ifndef CLIENT_RENDU_OCTETS_H_
#define CLIENT_RENDU_OCTETS_H_

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "bibliothèques/src/CopieCourte.h"
#include "client/DecodageUtf8.h"
#include "shared/contrat.h"

namespace rendu {

// The HTML of one token is gathered in a local block, so that a token that
// fits reaches its string in one copy, and a word can be put to the
// validator from the block before any string exists. What does not fit
// spills into a string a block at a time.
constexpr size_t kTailleBloc = 512;
// Texts up to this length (all of the server's) are copied without a call.
constexpr size_t kCourt = 8;

// Appends bloc[0, taille) to debordement; the block is then empty.
[[gnu::noinline]] inline void Deverser(std::string& debordement, const char* bloc, size_t taille) {
  debordement.append(bloc, taille);
}

// Renders source[0, fin) into bloc and debordement; returns how much of
// the block is filled. The byte translator is called once per byte, the
// translator of characters once per character decoded from the token's own
// bytes (a sequence cut at fin decodes byte by byte). Only the record's 64
// text bytes are ever read, whatever longueur says, and a failed call
// (record not filled) contributes nothing rather than the previous
// character's text. The count stays a local whose address is never taken,
// so that it lives in a register across the translator's calls; and the
// loop is inlined into each caller, as it was when it was the highlighter's
// own, since a call per token costs the default page some 3% of its
// instructions (docs/PERFORMANCE.md).
template <class Traducteur>
[[gnu::always_inline]] inline size_t Rendre(std::string_view source, size_t fin,
                                            Traducteur* traducteur, char (&bloc)[kTailleBloc + 1],
                                            std::string& debordement) {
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

// Appends the rendering of source to html.
template <class Traducteur>
void RendreDans(std::string_view source, Traducteur* traducteur, std::string& html) {
  char bloc[kTailleBloc + 1];
  const size_t taille = Rendre(source, source.size(), traducteur, bloc, html);
  html.append(bloc, taille);
}

}  // namespace rendu

#endif  // CLIENT_RENDU_OCTETS_H_
