// Fuzzes the highlighter the way the processing thread drives it: text is
// appended to the pending text in arbitrary chunks between cuts, and every
// cut is checked against a plain rendering of the same pending bytes written
// from the token rules alone: the token's HTML must be the same, the pending
// text must lose at least one byte (none when empty) and keep exactly the
// rest, and the validator must be asked exactly the rendered word. Some
// inputs give components that misbehave: a translator that fails without
// filling the record or claims more than its 64 bytes, a validator that
// fails without touching the flag. Some inputs run the UTF-8 mode, against
// a plain reading of Unicode's table of well-formed sequences.
#include <cstring>
#include <string>
#include <vector>

#include "client/Surligneur.h"
#include "client/TexteEnAttente.h"
#include "client/support/ComposantsFactices.h"
#include "fuzz/support/Entree.h"
#include "fuzz/support/Verifier.h"
#include "support/PageAttendue.h"

namespace {

// How the stand-in translator answers for one byte.
enum class Reponse { Normale, Echec, Debordement };

// The answer for the byte or point `valeur` under `cle`; a key of 0 gives
// well-behaved answers only.
Reponse ReponseSelon(uint8_t cle, uint32_t valeur) {
  if (cle == 0) return Reponse::Normale;
  const uint32_t m = (valeur ^ cle) % 11;
  return m == 0 ? Reponse::Echec : m == 1 ? Reponse::Debordement : Reponse::Normale;
}

// 64 bytes that start like a directive, to fool a careless colouring.
const std::string& Debordement() {
  static const std::string texte = "#" + std::string(62, 'z') + "\x01";
  return texte;
}

// Writes into the record what a translator answering `reponse` writes, with
// `normal` its text when it behaves, and returns its result.
HRESULT Repondre(Reponse reponse, const std::string& normal, TexteHtml* texte) {
  switch (reponse) {
    case Reponse::Echec:
      // Scribbles on the record: none of it may reach the page.
      std::memset(texte->caracteres, '!', sizeof texte->caracteres);
      texte->longueur = 5;
      return E_FAIL;
    case Reponse::Debordement:
      std::memcpy(texte->caracteres, Debordement().data(), sizeof texte->caracteres);
      texte->longueur = 1000;
      return S_OK;
    case Reponse::Normale:
      break;
  }
  return essai::Ecrire(normal, texte);
}

// What the page gets from a translator answering `reponse`.
std::string RenduSelon(Reponse reponse, const std::string& normal) {
  switch (reponse) {
    case Reponse::Echec:
      return "";
    case Reponse::Debordement:
      return Debordement();
    case Reponse::Normale:
      break;
  }
  return normal;
}

class Traducteur : public essai::NonCompte<ITraductionAsciiHtml> {
 public:
  explicit Traducteur(uint8_t cle) : cle_(cle) {}

  HRESULT STDMETHODCALLTYPE Traduire(BYTE octet, TexteHtml* texte) override {
    ++appels;
    return Repondre(ReponsePour(octet), essai::TraducteurFactice::Table()[octet], texte);
  }

  Reponse ReponsePour(uint8_t octet) const { return ReponseSelon(cle_, octet); }

  size_t appels = 0;

 private:
  uint8_t cle_;
};

// The translator of characters, misbehaving on some points as Traducteur
// does on some bytes.
class TraducteurPoints : public essai::NonCompte<ITraductionUnicodeHtml> {
 public:
  explicit TraducteurPoints(uint8_t cle) : cle_(cle) {}

  HRESULT STDMETHODCALLTYPE Traduire(DWORD point, TexteHtml* texte) override {
    points.push_back(point);
    const Reponse reponse = ReponsePour(point);
    if (reponse != Reponse::Normale) return Repondre(reponse, "", texte);
    VERIFIER(point <= 0x10FFFF && (point < 0xD800 || point > 0xDFFF));
    return essai::Ecrire(essai::TraducteurUnicodeFactice::Texte(point), texte);
  }

  Reponse ReponsePour(uint32_t point) const { return ReponseSelon(cle_, point); }

  std::vector<uint32_t> points;

 private:
  uint8_t cle_;
};

// How the stand-in validator answers every word.
enum class Validation { Normale, Echec };

class Validateur : public essai::NonCompte<IValidationMotsCles> {
 public:
  explicit Validateur(Validation validation) : validation_(validation) {}

  HRESULT STDMETHODCALLTYPE EstMotCle(const char* mot, BYTE* trouve) override {
    demandes.push_back(mot);
    VERIFIER(*trouve == 0);  // the caller clears the flag first
    if (validation_ == Validation::Echec) return E_FAIL;
    *trouve = essai::ValidateurFactice::MotsCles().count(mot) ? 7 : 0;
    return S_OK;
  }

  std::vector<std::string> demandes;

 private:
  Validation validation_;
};

// The token rules, as a plain reading of them.
const std::string kEspaces = "\t\n\v\f\r ";
const std::string kPonctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

bool Espace(char c) { return c != '\0' && kEspaces.find(c) != std::string::npos; }
bool Ponctuation(char c) { return c != '\0' && kPonctuation.find(c) != std::string::npos; }
bool Separateur(char c) { return Espace(c) || (Ponctuation(c) && c != '_'); }

// What Traduire contributes for `octet` with these components.
std::string Rendu(const Traducteur& traducteur, char octet) {
  const auto o = static_cast<uint8_t>(octet);
  return RenduSelon(traducteur.ReponsePour(o), essai::TraducteurFactice::Table()[o]);
}

// Unicode's table of well-formed byte sequences, row by row: the lead
// byte's range, then each later byte's.
struct Rangee {
  uint8_t bornes[4][2];
  size_t longueur;
};
const Rangee kBienFormees[] = {
    {{{0xC2, 0xDF}, {0x80, 0xBF}}, 2},
    {{{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}, 3},
    {{{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}, 3},
    {{{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}, 3},
    {{{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}, 3},
    {{{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
    {{{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
    {{{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}, 4},
};

// The points of a token's bytes: each well-formed sequence one point, any
// other byte its Windows-1252 character.
std::vector<uint32_t> PointsDe(std::string_view jeton) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < jeton.size();) {
    size_t pris = 0;
    for (const Rangee& r : kBienFormees) {
      if (jeton.size() - i < r.longueur) continue;
      bool ok = true;
      for (size_t k = 0; k < r.longueur; ++k) {
        uint8_t o = static_cast<uint8_t>(jeton[i + k]);
        ok = ok && o >= r.bornes[k][0] && o <= r.bornes[k][1];
      }
      if (ok) pris = r.longueur;
    }
    if (pris == 0) {
      points.push_back(
          essai::TraducteurUnicodeFactice::PointWindows1252(static_cast<uint8_t>(jeton[i])));
      ++i;
      continue;
    }
    // The lead keeps 7 - length bits, every later byte 6.
    uint32_t point = static_cast<uint8_t>(jeton[i]) & (0x7F >> pris);
    for (size_t k = 1; k < pris; ++k) point = point << 6 | (jeton[i + k] & 0x3F);
    points.push_back(point);
    i += pris;
  }
  return points;
}

// What Traduire contributes for `point` with these components.
std::string RenduPoint(const TraducteurPoints& traducteur, uint32_t point) {
  const Reponse reponse = traducteur.ReponsePour(point);
  return RenduSelon(reponse, reponse == Reponse::Normale
                                 ? essai::TraducteurUnicodeFactice::Texte(point)
                                 : std::string());
}

// One token cut off `attente`, with the word the validator must be asked
// (none for white space and punctuation).
struct Attendu {
  std::string html;
  bool demande = false;
  std::string mot;
};

// points is the translator of characters in UTF-8 mode, else null.
Attendu Reference(std::string_view attente, const Traducteur& traducteur,
                  const TraducteurPoints* points, Validation validation, size_t* pris) {
  Attendu a;
  size_t n = 0;
  char premier = attente.empty() ? 'a' : attente[0];
  bool mot = false;
  if (attente.empty()) {
    mot = true;
  } else if (premier == '#' || static_cast<uint8_t>(premier) >= 0x80 || !Separateur(premier)) {
    mot = true;
    for (n = 1; n < attente.size() && !Separateur(attente[n]); ++n) {
    }
  } else if (Espace(premier)) {
    for (n = 1; n < attente.size() && Espace(attente[n]); ++n) {
    }
    a.html = std::string(attente.substr(0, n));
  } else {
    for (n = 1; n < attente.size() && Separateur(attente[n]) && !Espace(attente[n]); ++n) {
    }
  }
  if ((mot || !Espace(premier)) && points != nullptr) {
    for (uint32_t point : PointsDe(attente.substr(0, n))) a.html += RenduPoint(*points, point);
  } else if (mot || !Espace(premier)) {
    for (size_t i = 0; i < n; ++i) a.html += Rendu(traducteur, attente[i]);
  }
  *pris = n;
  if (!mot) return a;
  if (!a.html.empty() && a.html[0] == '#') {
    a.html = essai::Bleu(a.html);
    return a;
  }
  a.demande = true;
  a.mot = a.html.substr(0, a.html.find('\0'));
  if (validation == Validation::Normale && essai::ValidateurFactice::MotsCles().count(a.mot)) {
    a.html = essai::Cle(a.html);
  }
  return a;
}

// Sizes from a small generator, so the schedule depends on the input.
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
  uint8_t choix = e.Octet();
  Traducteur traducteur((choix & 1) ? e.Octet() | 1 : 0);
  const bool utf8 = (choix & 8) != 0;
  // Its key is read only in UTF-8 mode, so that the inputs of the byte
  // mode keep their meaning.
  TraducteurPoints points(utf8 && (choix & 1) ? e.Octet() | 1 : 0);
  const Validation validation = (choix & 6) == 6 ? Validation::Echec : Validation::Normale;
  Validateur validateur(validation);
  Alea alea(e.Octet() | uint32_t{e.Octet()} << 8);
  // Repeating the text lets the pending text outgrow its compaction
  // threshold without huge inputs.
  std::string texte = e.Reste();
  for (int r = (choix >> 4) & 7; r > 0 && texte.size() < 12000; --r) texte += texte;

  // What is pending is always texte[consomme, ajoute).
  TexteEnAttente attente;
  size_t ajoute = 0;
  size_t consomme = 0;
  for (size_t coupe = 0;; ++coupe) {
    // Append a chunk now and then, as the reader's lines arrive.
    if (ajoute < texte.size() && (consomme == ajoute || alea.Suivant(4) == 0)) {
      size_t n = std::min<size_t>(1 + alea.Suivant(alea.Suivant(8) == 0 ? 5000 : 40),
                                  texte.size() - ajoute);
      attente.Ajouter(std::string_view(texte).substr(ajoute, n));
      ajoute += n;
    }
    const std::string_view reference = std::string_view(texte).substr(consomme, ajoute - consomme);
    size_t demandes = validateur.demandes.size();
    std::string html = utf8 ? ExtraireJeton(attente, &validateur, &points)
                            : ExtraireJeton(attente, &validateur, &traducteur);
    size_t pris = 0;
    Attendu attendu = Reference(reference, traducteur, utf8 ? &points : nullptr, validation, &pris);
    consomme += pris;
    VERIFIER(reference.empty() ? pris == 0 : pris >= 1);
    VERIFIER(attente.Taille() == ajoute - consomme);
    // The whole pending text now and then: comparing it at every cut would
    // cost in the square of the text.
    if (coupe % 61 == 0 || attente.Taille() < 64) {
      VERIFIER(attente.Vue() == std::string_view(texte).substr(consomme, ajoute - consomme));
    }
    VERIFIER(html == attendu.html);
    VERIFIER(validateur.demandes.size() == demandes + (attendu.demande ? 1 : 0));
    if (attendu.demande) VERIFIER(validateur.demandes.back() == attendu.mot);
    if (reference.empty()) break;
  }
  return 0;
}
