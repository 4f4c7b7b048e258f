// Fuzzes the lexer of --syntaxe and its renderer the way the processing
// thread drives them, text arriving in chunks cut anywhere: every piece
// must be cut the same as when the whole text is there, every call with
// the end of the text must take a byte, each kind's pieces must hold only
// what the kind may (no line feed in a name or a number, a header name
// between its delimiters, a line feed elsewhere only where the kind spans
// lines or a splice ends), and the renderer's page must give every line a
// number and keep every line feed out of its colour mark-up.
#include <string>
#include <string_view>
#include <vector>

#include "client/AnalyseLexicale.h"
#include "client/Rendu.h"
#include "client/support/ComposantsFactices.h"
#include "fuzz/support/Entree.h"
#include "fuzz/support/Verifier.h"

namespace {

struct Piece {
  Nature nature;
  bool entete;
  std::string_view texte;
};

// The kind of every byte, a piece boundary marked where one starts.
std::string Natures(const std::vector<Piece>& pieces) {
  std::string natures;
  for (const Piece& p : pieces) natures.append(p.texte.size(), static_cast<char>(p.nature));
  return natures;
}

bool EstNom(char o) {
  const auto c = static_cast<unsigned char>(o);
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c >= 0x80;
}

void VerifierPiece(const Piece& p) {
  const std::string_view t = p.texte;
  VERIFIER(!t.empty());
  const size_t saut = t.find('\n');
  switch (p.nature) {
    case Nature::Identificateur:
      for (char o : t) VERIFIER(EstNom(o));
      VERIFIER(!(t[0] >= '0' && t[0] <= '9'));
      break;
    case Nature::Nombre:
      VERIFIER(saut == std::string_view::npos);
      break;
    case Nature::Autre:
      // Only a splice's line feed, at its end.
      VERIFIER(saut == std::string_view::npos || (saut == t.size() - 1 && t[0] == '\\'));
      break;
    case Nature::Blanc:
      for (char o : t)
        VERIFIER(o == ' ' || o == '\t' || o == '\v' || o == '\f' || o == '\r' || o == '\n');
      break;
    case Nature::Litteral:
      if (p.entete) {
        VERIFIER(t.size() >= 2 && saut == std::string_view::npos);
        VERIFIER((t.front() == '<' && t.back() == '>') || (t.front() == '"' && t.back() == '"'));
      }
      break;
    default:
      break;
  }
}

class Alea {
 public:
  explicit Alea(uint32_t graine) : etat_(graine | 1) {}
  uint32_t Suivant(uint32_t n) {
    etat_ ^= etat_ << 13;
    etat_ ^= etat_ >> 17;
    etat_ ^= etat_ << 5;
    return etat_ % n;
  }

 private:
  uint32_t etat_;
};

}  // namespace

CIBLE_FUZZ(const uint8_t* donnees, size_t taille) {
  fuzz::Entree e(donnees, taille);
  Alea alea(e.Octet() | uint32_t{e.Octet()} << 8);
  const std::string texte = e.Reste();

  // The whole text at once.
  std::vector<Piece> entier;
  {
    AnalyseurCpp analyseur;
    for (size_t i = 0; i < texte.size();) {
      const Jeton j = analyseur.Decouper(std::string_view(texte).substr(i), true);
      VERIFIER(j.longueur >= 1 && j.longueur <= texte.size() - i);
      entier.push_back({j.nature, j.entete, std::string_view(texte).substr(i, j.longueur)});
      VerifierPiece(entier.back());
      i += j.longueur;
    }
  }

  // The same text in chunks: what is cut without the end of the text must
  // be what the whole text gives, byte for byte and kind for kind.
  std::vector<Piece> morceaux;
  {
    AnalyseurCpp analyseur;
    size_t ajoute = 0;
    size_t consomme = 0;
    while (consomme < texte.size()) {
      if (ajoute < texte.size())
        ajoute += 1 + alea.Suivant(std::min<size_t>(texte.size() - ajoute, 50));
      const bool fin = ajoute == texte.size();
      for (;;) {
        const std::string_view vue = std::string_view(texte).substr(consomme, ajoute - consomme);
        if (vue.empty()) break;
        const Jeton j = analyseur.Decouper(vue, fin);
        if (j.longueur == 0) {
          VERIFIER(!fin);
          break;
        }
        VERIFIER(j.longueur <= vue.size());
        morceaux.push_back({j.nature, j.entete, vue.substr(0, j.longueur)});
        consomme += j.longueur;
      }
    }
  }
  VERIFIER(Natures(morceaux) == Natures(entier));

  // The renderer, with every option: a number before each line, and no
  // line feed inside a colour.
  essai::ValidateurFactice validateur(essai::ValidateurFactice::MotsClesCpp23());
  essai::TraducteurFactice traducteur;
  OptionsRendu options;
  options.lignes = options.syntaxe = options.html5 = true;
  Rendu<ITraductionAsciiHtml> rendu(options, &validateur, &traducteur);
  TexteEnAttente attente(texte);
  std::string page;
  while (!attente.Vide()) page += rendu.Couper(attente, true);
  size_t lignes = 0;
  for (size_t i = 0; i < texte.size(); ++i) {
    if (i == 0 || texte[i - 1] == '\n') ++lignes;
  }
  size_t numeros = 0;
  for (size_t p = page.find("<span class=\"ligne\""); p != std::string::npos;
       p = page.find("<span class=\"ligne\"", p + 1)) {
    ++numeros;
  }
  VERIFIER(numeros == lignes);
  bool ouvert = false;
  for (size_t i = 0; i < page.size(); ++i) {
    if (page.compare(i, 6, "<span ") == 0) {
      VERIFIER(!ouvert);
      ouvert = true;
    } else if (page.compare(i, 7, "</span>") == 0) {
      VERIFIER(ouvert);
      ouvert = false;
    } else if (page[i] == '\n') {
      VERIFIER(!ouvert);
    }
  }
  VERIFIER(!ouvert);
  return 0;
}
