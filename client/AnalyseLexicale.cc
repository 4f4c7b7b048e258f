#include "client/AnalyseLexicale.h"

#include <cstring>

namespace {

// Returned by the scans below when the text ends before they can tell.
constexpr size_t kIncomplet = static_cast<size_t>(-1);

// The byte classes, from one table lookup. Blanks are white space other
// than the line feed; name bytes are letters, digits, '_' and every byte
// from 0x80 (a UTF-8 character, or a Windows-1252 letter).
constexpr uint8_t kBlanc = 1;
constexpr uint8_t kNom = 2;
constexpr uint8_t kChiffre = 4;
constexpr uint8_t kLettre = 8;  // a name byte that may begin a name

struct Classes {
  uint8_t de[256];
  constexpr Classes() : de() {
    for (int o = 0; o < 256; ++o) {
      uint8_t c = 0;
      if (o == ' ' || o == '\t' || o == '\v' || o == '\f' || o == '\r') c |= kBlanc;
      if (o >= '0' && o <= '9') c |= kNom | kChiffre;
      if ((o >= 'a' && o <= 'z') || (o >= 'A' && o <= 'Z') || o == '_' || o >= 0x80) {
        c |= kNom | kLettre;
      }
      de[o] = c;
    }
  }
};
constexpr Classes kClasses;

inline bool Est(char o, uint8_t classe) {
  return (kClasses.de[static_cast<unsigned char>(o)] & classe) != 0;
}

// The length of the line splice at t[i] (a backslash, blanks, a line
// feed), 0 when there is none, kIncomplet when t ends after the backslash
// and its blanks and more text may follow.
size_t Epissure(std::string_view t, size_t i, bool fin) {
  if (t[i] != '\\') return 0;
  size_t k = i + 1;
  while (k < t.size() && Est(t[k], kBlanc)) ++k;
  if (k == t.size()) return fin ? 0 : kIncomplet;
  return t[k] == '\n' ? k + 1 - i : 0;
}

// The index of the next character at or after i once the splices there
// are joined (t.size() when none is left), or kIncomplet when that
// character may lie after the end of t.
size_t Logique(std::string_view t, size_t i, bool fin) {
  while (i < t.size()) {
    const size_t e = Epissure(t, i, fin);
    if (e == kIncomplet) return kIncomplet;
    if (e == 0) return i;
    i += e;
  }
  return fin ? i : kIncomplet;
}

bool EstPrefixe(std::string_view nom) {
  return nom == "L" || nom == "u" || nom == "U" || nom == "u8";
}

bool EstPrefixeBrut(std::string_view nom) {
  return nom == "R" || nom == "LR" || nom == "uR" || nom == "UR" || nom == "u8R";
}

// The directives whose operand may be a header name.
bool EstInclusion(std::string_view nom) {
  return nom == "include" || nom == "include_next" || nom == "import";
}

// A character of a raw string's delimiter: printable ASCII but the blank,
// the parentheses and the backslash.
bool EstCaractereDelimiteur(char o) {
  return o > ' ' && o < 0x7F && o != '(' && o != ')' && o != '\\';
}

constexpr size_t kDelimiteurMaximal = 16;

// Where the raw string whose '"' is at t[g] opens: the index of its '(',
// 0 when what follows is no opening, kIncomplet when t ends first.
size_t OuvertureBrut(std::string_view t, size_t g, bool fin) {
  for (size_t k = g + 1; k <= g + 1 + kDelimiteurMaximal; ++k) {
    if (k == t.size()) return fin ? 0 : kIncomplet;
    if (t[k] == '(') return k;
    if (!EstCaractereDelimiteur(t[k])) return 0;
  }
  return 0;
}

// Whether the name t[0, e) is the prefix of the literal whose quote is at
// t[e] (for a raw string, whether it may be: its delimiter's end may not be
// there yet).
bool OuvreUnLitteral(std::string_view t, size_t e, bool fin) {
  if (e == t.size() || (t[e] != '"' && t[e] != '\'')) return false;
  const std::string_view nom = t.substr(0, e);
  if (EstPrefixe(nom)) return true;
  return t[e] == '"' && EstPrefixeBrut(nom) && OuvertureBrut(t, e, fin) != 0;
}

}  // namespace

Jeton AnalyseurCpp::Decouper(std::string_view t, bool fin) {
  switch (etat) {
    case Etat::CommentaireBloc:
      return CommentaireBloc(t, 0, fin);
    case Etat::CommentaireLigne:
      return CommentaireLigne(t, 0, fin);
    case Etat::Chaine:
      return Chaine(t, 0, fin);
    case Etat::Brut:
      return Brut(t, 0, fin);
    case Etat::Code:
      break;
  }
  if (directive && t[0] != '\n') return Directive(t, 0, fin);
  return Code(t, fin);
}

Jeton AnalyseurCpp::Code(std::string_view t, bool fin) {
  const char c = t[0];
  if (c == '\n' || Est(c, kBlanc)) {
    size_t k = 0;
    for (; k < t.size() && (t[k] == '\n' || Est(t[k], kBlanc)); ++k) {
      if (t[k] == '\n') {
        directive = false;
        debut_ligne = true;
      }
    }
    return {Nature::Blanc, k};
  }
  if (Est(c, kLettre)) return Nom(t, fin);
  if (Est(c, kChiffre)) return NombrePp(t, fin);
  switch (c) {
    case '\\': {
      const size_t e = Epissure(t, 0, fin);
      if (e == kIncomplet) return {};
      if (e > 0) return {Nature::Autre, e};
      break;
    }
    case '/': {
      const size_t n = Logique(t, 1, fin);
      if (n == kIncomplet) return {};
      if (n < t.size() && t[n] == '*') {
        // A comment counts as a blank: debut_ligne stays as it was.
        etat = Etat::CommentaireBloc;
        return CommentaireBloc(t, n + 1, fin);
      }
      if (n < t.size() && t[n] == '/') {
        etat = Etat::CommentaireLigne;
        return CommentaireLigne(t, n + 1, fin);
      }
      break;
    }
    case '"':
    case '\'':
      debut_ligne = false;
      etat = Etat::Chaine;
      guillemet = c;
      echappe = false;
      return Chaine(t, 1, fin);
    case '.':
      if (t.size() == 1 && !fin) return {};
      if (t.size() > 1 && Est(t[1], kChiffre)) return NombrePp(t, fin);
      break;
    case '#':
    case '%':
      if (debut_ligne) {
        size_t diese = 1;
        if (c == '%') {
          if (t.size() == 1 && !fin) return {};
          diese = t.size() > 1 && t[1] == ':' ? 2 : 0;
        }
        if (diese > 0) {
          debut_ligne = false;
          directive = true;
          phase = Phase::Nom;
          return Directive(t, diese, fin);
        }
      }
      break;
    default:
      break;
  }
  // A run of punctuation and control bytes, up to what may begin another
  // kind of piece.
  size_t k = 1;
  for (; k < t.size(); ++k) {
    const char o = t[k];
    if (o == '\n' || Est(o, kBlanc | kNom) || o == '/' || o == '"' || o == '\'' || o == '\\') {
      break;
    }
    if (o == '.' && (k + 1 < t.size() ? Est(t[k + 1], kChiffre) : !fin)) break;
  }
  debut_ligne = false;
  return {Nature::Autre, k};
}

Jeton AnalyseurCpp::Nom(std::string_view t, bool fin) {
  size_t e = 1;
  while (e < t.size() && Est(t[e], kNom)) ++e;
  if (e == t.size() && !fin) return {};
  if (e < t.size() && (t[e] == '"' || t[e] == '\'')) {
    const std::string_view nom = t.substr(0, e);
    if (EstPrefixe(nom)) {
      debut_ligne = false;
      etat = Etat::Chaine;
      guillemet = t[e];
      echappe = false;
      return Chaine(t, e + 1, fin);
    }
    if (t[e] == '"' && EstPrefixeBrut(nom)) {
      const size_t ouverture = OuvertureBrut(t, e, fin);
      if (ouverture == kIncomplet) return {};
      if (ouverture > 0) {
        debut_ligne = false;
        OuvrirBrut(t, e, ouverture);
        return Brut(t, ouverture + 1, fin);
      }
    }
  }
  debut_ligne = false;
  return {Nature::Identificateur, e};
}

void AnalyseurCpp::OuvrirBrut(std::string_view t, size_t guillemet_ouvrant, size_t parenthese) {
  const size_t n = parenthese - guillemet_ouvrant - 1;
  fin_brut[0] = ')';
  std::memcpy(fin_brut + 1, t.data() + guillemet_ouvrant + 1, n);
  fin_brut[n + 1] = '"';
  longueur_fin_brut = static_cast<uint8_t>(n + 2);
  etat = Etat::Brut;
}

Jeton AnalyseurCpp::NombrePp(std::string_view t, bool fin) {
  size_t k = t[0] == '.' ? 2 : 1;
  for (;;) {
    if (k == t.size()) {
      if (!fin) return {};
      break;
    }
    const char o = t[k];
    if (o == 'e' || o == 'E' || o == 'p' || o == 'P') {
      if (k + 1 == t.size() && !fin) return {};
      k += k + 1 < t.size() && (t[k + 1] == '+' || t[k + 1] == '-') ? 2 : 1;
    } else if (Est(o, kNom) || o == '.') {
      ++k;
    } else if (o == '\'') {
      // A digit separator only before a digit or a letter: otherwise the
      // quote opens a character literal.
      if (k + 1 == t.size() && !fin) return {};
      if (k + 1 < t.size() &&
          (Est(t[k + 1], kChiffre) ||
           (Est(t[k + 1], kLettre) && static_cast<unsigned char>(t[k + 1]) < 0x80))) {
        k += 2;
      } else {
        break;
      }
    } else {
      break;
    }
  }
  debut_ligne = false;
  return {Nature::Nombre, k};
}

Jeton AnalyseurCpp::Directive(std::string_view t, size_t debut, bool fin) {
  size_t k = debut;
  // The run so far, or else the piece that starts here.
  const auto couper = [&](auto&& piece) -> Jeton {
    if (k > 0) return {Nature::Directive, k};
    return piece();
  };
  while (k < t.size()) {
    const char c = t[k];
    if (c == '\n') break;
    if (Est(c, kBlanc)) {
      ++k;
      continue;
    }
    if (Est(c, kLettre)) {
      size_t e = k + 1;
      while (e < t.size() && Est(t[e], kNom)) ++e;
      if (e == t.size() && !fin) return couper([] { return Jeton{}; });
      const std::string_view nom = t.substr(k, e - k);
      if (OuvreUnLitteral(t.substr(k), e - k, fin)) {
        phase = Phase::Reste;
        // Nom() opens the literal, or waits for the end of its delimiter.
        return couper([&] { return Nom(t, fin); });
      }
      if (phase == Phase::Nom && EstInclusion(nom)) {
        phase = Phase::Entete;
        entete_suivante = nom == "include_next";
      } else {
        phase = Phase::Reste;
      }
      k = e;
      continue;
    }
    if (Est(c, kChiffre) || c == '.') {
      if (c == '.' && k + 1 == t.size() && !fin) return couper([] { return Jeton{}; });
      if (c == '.' && (k + 1 == t.size() || !Est(t[k + 1], kChiffre))) {
        phase = Phase::Reste;
        ++k;
        continue;
      }
      phase = Phase::Reste;
      return couper([&] { return NombrePp(t, fin); });
    }
    if (phase == Phase::Entete && (c == '<' || c == '"')) {
      // A header name lies on its line: the other delimiter before the
      // line feed.
      const char fermant = c == '<' ? '>' : '"';
      size_t m = k + 1;
      while (m < t.size() && t[m] != fermant && t[m] != '\n') ++m;
      if (m == t.size() && !fin) return couper([] { return Jeton{}; });
      if (m < t.size() && t[m] == fermant) {
        if (k > 0) return {Nature::Directive, k};
        phase = Phase::Reste;
        return {Nature::Litteral, m + 1, true};
      }
      phase = Phase::Reste;
    }
    switch (c) {
      case '\\': {
        const size_t e = Epissure(t, k, fin);
        if (e == kIncomplet) return couper([] { return Jeton{}; });
        if (e > 0) {
          k += e;
          continue;
        }
        break;
      }
      case '/': {
        const size_t n = Logique(t, k + 1, fin);
        if (n == kIncomplet) return couper([] { return Jeton{}; });
        if (n < t.size() && (t[n] == '*' || t[n] == '/')) {
          return couper([&] { return Code(t, fin); });
        }
        break;
      }
      case '"':
      case '\'':
        phase = Phase::Reste;
        return couper([&] { return Code(t, fin); });
      default:
        break;
    }
    phase = Phase::Reste;
    ++k;
  }
  return {Nature::Directive, k};
}

Jeton AnalyseurCpp::CommentaireBloc(std::string_view t, size_t j, bool fin) {
  size_t k = j;
  for (;;) {
    const void* etoile = std::memchr(t.data() + k, '*', t.size() - k);
    if (etoile == nullptr) return {Nature::Commentaire, t.size()};
    const size_t s = static_cast<const char*>(etoile) - t.data();
    const size_t n = Logique(t, s + 1, fin);
    if (n == kIncomplet) {
      // Whether this '*' closes the comment is told by the text to come.
      if (s == 0) return {};
      return {Nature::Commentaire, s};
    }
    if (n < t.size() && t[n] == '/') {
      etat = Etat::Code;
      return {Nature::Commentaire, n + 1};
    }
    k = s + 1;
  }
}

Jeton AnalyseurCpp::CommentaireLigne(std::string_view t, size_t j, bool fin) {
  size_t k = j;
  for (;;) {
    const void* saut = std::memchr(t.data() + k, '\n', t.size() - k);
    const size_t lf = saut == nullptr ? t.size() : static_cast<const char*>(saut) - t.data();
    // A backslash and blanks before the line feed: a splice, and the
    // comment goes on.
    size_t m = lf;
    while (m > k && Est(t[m - 1], kBlanc)) --m;
    const bool epissure = m > k && t[m - 1] == '\\';
    if (saut == nullptr) {
      // The splice, if the line feed comes next, is cut off with what
      // follows it, so that it is seen whole.
      if (epissure && !fin) {
        if (m - 1 == 0) return {};
        return {Nature::Commentaire, m - 1};
      }
      return {Nature::Commentaire, t.size()};
    }
    if (epissure) {
      k = lf + 1;
      if (k == t.size()) return {Nature::Commentaire, k};
      continue;
    }
    etat = Etat::Code;
    // The continued line was empty: the comment ended with the splice.
    if (lf == 0) return Decouper(t, fin);
    return {Nature::Commentaire, lf};
  }
}

Jeton AnalyseurCpp::Chaine(std::string_view t, size_t j, bool fin) {
  size_t k = j;
  while (k < t.size()) {
    const char c = t[k];
    if (c == '\\') {
      const size_t e = Epissure(t, k, fin);
      if (e == kIncomplet) {
        if (k == 0) return {};
        return {Nature::Litteral, k};
      }
      if (e > 0) {
        k += e;
        continue;
      }
      echappe = !echappe;
      ++k;
      continue;
    }
    if (c == '\n') {
      // Unterminated: the literal ends with its line.
      etat = Etat::Code;
      echappe = false;
      if (k == 0) return Decouper(t, fin);
      return {Nature::Litteral, k};
    }
    if (echappe) {
      echappe = false;
    } else if (c == guillemet) {
      return Fermer(t, k, k + 1, fin);
    }
    ++k;
  }
  return {Nature::Litteral, k};
}

Jeton AnalyseurCpp::Brut(std::string_view t, size_t j, bool fin) {
  const std::string_view fermeture(fin_brut, longueur_fin_brut);
  size_t k = j;
  for (;;) {
    const void* parenthese = std::memchr(t.data() + k, ')', t.size() - k);
    if (parenthese == nullptr) return {Nature::Litteral, t.size()};
    k = static_cast<const char*>(parenthese) - t.data();
    const std::string_view reste = t.substr(k);
    if (reste.size() >= fermeture.size()) {
      if (reste.substr(0, fermeture.size()) == fermeture) {
        return Fermer(t, k, k + fermeture.size(), fin);
      }
    } else if (!fin && fermeture.substr(0, reste.size()) == reste) {
      if (k == 0) return {};
      return {Nature::Litteral, k};
    }
    ++k;
  }
}

Jeton AnalyseurCpp::Fermer(std::string_view t, size_t fermeture, size_t j, bool fin) {
  size_t e = j;
  if (e < t.size() && Est(t[e], kLettre)) {
    while (e < t.size() && Est(t[e], kNom)) ++e;
  }
  if (e == t.size() && !fin) {
    // A suffix may follow: the closing quote waits for it.
    if (fermeture == 0) return {};
    return {Nature::Litteral, fermeture};
  }
  etat = Etat::Code;
  echappe = false;
  return {Nature::Litteral, e};
}
