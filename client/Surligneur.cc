#include "client/Surligneur.h"

#include <algorithm>
#include <cstring>

namespace {

enum class Genre { Directive, Mot, Espaces, Ponctuation };

// The byte classes hold only bytes below 0x80 and do not depend on a locale.
bool EstEspace(unsigned char o) { return (o >= 0x09 && o <= 0x0D) || o == 0x20; }

bool EstPonctuation(unsigned char o) {
  return (o >= 0x21 && o <= 0x2F) || (o >= 0x3A && o <= 0x40) || (o >= 0x5B && o <= 0x60) ||
         (o >= 0x7B && o <= 0x7E);
}

// '_' is punctuation but never separates: my_name is one word.
bool EstSeparateur(unsigned char o) { return EstEspace(o) || (EstPonctuation(o) && o != '_'); }

Genre GenreDe(unsigned char premier) {
  if (premier == '#') return Genre::Directive;
  if (premier >= 0x80) return Genre::Mot;
  if (EstEspace(premier)) return Genre::Espaces;
  if (EstPonctuation(premier) && premier != '_') return Genre::Ponctuation;
  return Genre::Mot;
}

bool Prolonge(Genre genre, unsigned char o) {
  switch (genre) {
    case Genre::Espaces:
      return EstEspace(o);
    case Genre::Ponctuation:
      return EstPonctuation(o) && o != '_';
    case Genre::Directive:
    case Genre::Mot:
      break;
  }
  return !EstSeparateur(o);
}

// Appends the HTML text of octet. Only the record's 64 text bytes are ever
// read, whatever longueur says, and a failed call (record not filled)
// contributes nothing rather than the previous byte's text.
void Rendre(unsigned char octet, ITraductionAsciiHtml* traducteur, TexteHtml& texte,
            std::string& html) {
  if (FAILED(traducteur->Traduire(octet, &texte))) return;
  size_t longueur = std::min<size_t>(texte.longueur, sizeof texte.caracteres);
  html.append(reinterpret_cast<const char*>(texte.caracteres), longueur);
}

}  // namespace

std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionAsciiHtml* traducteur) {
  std::string_view source = attente.Vue();
  std::string html;
  if (source.empty()) return Colorer(html, validateur);

  // One record for the whole token; zeroed so that nothing uninitialised is
  // ever appended.
  TexteHtml texte;
  std::memset(&texte, 0, sizeof texte);

  const Genre genre = GenreDe(static_cast<unsigned char>(source[0]));
  size_t i = 0;
  if (genre == Genre::Directive) {
    Rendre('#', traducteur, texte, html);
    i = 1;
  }
  // The first byte of the other kinds qualifies by construction.
  while (i < source.size() && Prolonge(genre, static_cast<unsigned char>(source[i]))) {
    if (genre == Genre::Espaces) {
      html.push_back(source[i]);
    } else {
      Rendre(static_cast<unsigned char>(source[i]), traducteur, texte, html);
    }
    ++i;
  }
  attente.Retirer(i);
  if (genre == Genre::Directive || genre == Genre::Mot) return Colorer(html, validateur);
  return html;
}

std::string Colorer(const std::string& jeton, IValidationMotsCles* validateur) {
  if (!jeton.empty() && jeton[0] == '#') return "<font color=Blue>" + jeton + "</font>";
  BYTE trouve = 0;
  // The word ends at its first NUL, as c_str() gives it.
  validateur->EstMotCle(jeton.c_str(), &trouve);
  if (trouve != 0) return "<font color=#ff6633>" + jeton + "</font>";
  return jeton;
}
