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

// Gathers the HTML text of the bytes of one token. The texts are a few
// bytes each and come one call at a time: they are copied into a local
// block and reach the string a block at a time, not one append per byte.
class Rendu {
 public:
  explicit Rendu(std::string& html) : html_(html) {}
  ~Rendu() { Vider(); }
  Rendu(const Rendu&) = delete;
  Rendu& operator=(const Rendu&) = delete;

  // Appends the HTML text of octet. Only the record's 64 text bytes are
  // ever read, whatever longueur says, and a failed call (record not filled)
  // contributes nothing rather than the previous byte's text.
  void Rendre(unsigned char octet, ITraductionAsciiHtml* traducteur) {
    if (FAILED(traducteur->Traduire(octet, &texte_))) return;
    const size_t longueur = std::min<size_t>(texte_.longueur, sizeof texte_.caracteres);
    if (longueur > sizeof bloc_ - taille_) Vider();
    if (longueur == 1) {
      bloc_[taille_] = static_cast<char>(texte_.caracteres[0]);
    } else {
      std::memcpy(bloc_ + taille_, texte_.caracteres, longueur);
    }
    taille_ += longueur;
  }

  void Vider() {
    html_.append(bloc_, taille_);
    taille_ = 0;
  }

 private:
  std::string& html_;
  // One record for the whole token, as the translator's contract has it;
  // zeroed so that nothing uninitialised is ever appended.
  TexteHtml texte_{};
  size_t taille_ = 0;
  char bloc_[256];
};

// Colorer on the token's own string: the common case (no mark-up) then
// costs no copy.
void ColorerEnPlace(std::string& jeton, IValidationMotsCles* validateur) {
  const char* marque = nullptr;
  if (!jeton.empty() && jeton[0] == '#') {
    marque = "<font color=Blue>";
  } else {
    BYTE trouve = 0;
    // The word ends at its first NUL, as c_str() gives it.
    validateur->EstMotCle(jeton.c_str(), &trouve);
    if (trouve == 0) return;
    marque = "<font color=#ff6633>";
  }
  jeton.insert(0, marque);
  jeton.append("</font>");
}

}  // namespace

std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionAsciiHtml* traducteur) {
  std::string_view source = attente.Vue();
  std::string html;
  if (source.empty()) {
    ColorerEnPlace(html, validateur);
    return html;
  }

  const Genre genre = GenreDe(static_cast<unsigned char>(source[0]));
  size_t i = 0;
  if (genre == Genre::Espaces) {
    // Copied unchanged: found first, then appended at once.
    while (i < source.size() && EstEspace(static_cast<unsigned char>(source[i]))) ++i;
    html.assign(source.data(), i);
    attente.Retirer(i);
    return html;
  }
  {
    Rendu rendu(html);
    if (genre == Genre::Directive) {
      rendu.Rendre('#', traducteur);
      i = 1;
    }
    // The first byte of the other kinds qualifies by construction.
    while (i < source.size() && Prolonge(genre, static_cast<unsigned char>(source[i]))) {
      rendu.Rendre(static_cast<unsigned char>(source[i]), traducteur);
      ++i;
    }
  }
  attente.Retirer(i);
  if (genre == Genre::Directive || genre == Genre::Mot) ColorerEnPlace(html, validateur);
  return html;
}

std::string Colorer(const std::string& jeton, IValidationMotsCles* validateur) {
  std::string html(jeton);
  ColorerEnPlace(html, validateur);
  return html;
}
