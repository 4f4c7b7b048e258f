#include "Regedit4.h"

#include <cstdio>
#include <cstring>

#include "Noms.h"
#include "plateforme/langue.h"
#include "plateforme/registre.h"

namespace registre {
namespace {

bool EgalSansCasse(const std::string& a, const char* b) { return EgauxSansCasseAscii(a, b); }

// Puts a backslash before each backslash and quote, which LireGuillemets takes off again: C:\a
// becomes C:\\a. Line breaks pass through, which is why FormaterValeur tests the name for them and
// TexteSimple the data.
std::string Echapper(const std::string& texte) {
  std::string resultat;
  for (char c : texte) {
    if (c == '\\' || c == '"') resultat += '\\';
    resultat += c;
  }
  return resultat;
}

// A REG_SZ shows as a quoted text when its bytes are text and one zero.
bool TexteSimple(const std::string& donnees) {
  // The final zero is required because LireDonnees adds one to every quoted text. Data without it,
  // empty data included, goes out in hexadecimal and so comes back with the same bytes.
  if (donnees.empty() || donnees.back() != '\0') return false;
  for (size_t i = 0; i + 1 < donnees.size(); ++i) {
    char c = donnees[i];
    if (c == '\0' || c == '\r' || c == '\n') return false;
  }
  return true;
}

bool Blanc(char c) { return c == ' ' || c == '\t'; }

// `texte` without the blanks at either end.
std::string Rogne(const std::string& texte) {
  size_t debut = 0, fin = texte.size();
  while (debut < fin && Blanc(texte[debut])) ++debut;
  while (fin > debut && Blanc(texte[fin - 1])) --fin;
  return texte.substr(debut, fin - debut);
}

// `texte` up to its comment: a ';' and all after it. Only for the forms
// that hold no quoted text, where a ';' can mean nothing else.
std::string SansCommentaire(const std::string& texte) { return texte.substr(0, texte.find(';')); }

// Whether a line, its blanks cut, says nothing: empty, or a comment.
bool LigneMuette(const std::string& rognee) {
  return rognee.empty() || rognee[0] == ';' || rognee[0] == '#';
}

// Reads a quoted text at texte[*i] (on its opening quote) into *resultat,
// leaving *i past the closing quote. The form escapes two characters, "\\"
// and "\""; a backslash before anything else is a fault (*faute says
// which), never dropped: a path such as C:\temp would otherwise lose its
// backslashes unseen. False with *faute empty for a text that does not end.
bool LireGuillemets(const std::string& texte, size_t* i, std::string* resultat,
                    std::string* faute) {
  resultat->clear();
  for (size_t j = *i + 1; j < texte.size(); ++j) {
    char c = texte[j];
    if (c == '"') {
      *i = j + 1;
      return true;
    }
    if (c == '\\') {
      if (j + 1 == texte.size()) return false;
      c = texte[++j];
      if (c != '\\' && c != '"') {
        // TRANSLATORS: %s is the backslash and the character after it, as
        // the file holds them.
        *faute = plateforme::Former(_("\"%s\" is no escape of REGEDIT4, which has only \"\\\\\" "
                                      "and \"\\\"\": write a backslash as \"\\\\\""),
                                    {std::string{'\\', c}});
        return false;
      }
    }
    *resultat += c;
  }
  return false;
}

int Chiffre(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "aa,bb,..." (spaces allowed around bytes) into bytes.
bool LireOctets(const std::string& texte, std::string* octets) {
  octets->clear();
  size_t i = 0;
  auto blancs = [&] {
    while (i < texte.size() && (texte[i] == ' ' || texte[i] == '\t')) ++i;
  };
  blancs();
  if (i == texte.size()) return true;
  while (true) {
    blancs();
    if (i >= texte.size()) return false;
    int haut = Chiffre(texte[i]);
    int bas = i + 1 < texte.size() ? Chiffre(texte[i + 1]) : -1;
    if (haut < 0 || bas < 0) return false;
    *octets += static_cast<char>(haut * 16 + bas);
    i += 2;
    blancs();
    if (i == texte.size()) return true;
    if (texte[i] != ',') return false;
    ++i;
    // A comma may end the list, as it does before a continued line.
    blancs();
    if (i == texte.size()) return true;
  }
}

bool LireHexa(const std::string& texte, unsigned long* valeur) {
  // Eight digits at most keep the value within 32 bits. "2a" gives 2 * 16 + 10 = 42.
  if (texte.empty() || texte.size() > 8) return false;
  *valeur = 0;
  for (char c : texte) {
    int d = Chiffre(c);
    if (d < 0) return false;
    *valeur = *valeur * 16 + static_cast<unsigned long>(d);
  }
  return true;
}

// The value part of a value line (after '=' and its blanks, hexadecimal
// lists already joined), into the change. False at a fault, with *faute
// saying what it is when more than "unreadable" can be said.
bool LireDonnees(const std::string& texte, Changement* c, std::string* faute) {
  c->genre = Changement::Genre::kValeur;
  if (!texte.empty() && texte[0] == '"') {
    size_t i = 0;
    if (!LireGuillemets(texte, &i, &c->donnees, faute)) return false;
    const std::string reste = Rogne(texte.substr(i));
    if (!reste.empty() && reste[0] != ';') return false;
    c->type = REG_SZ;
    c->donnees += '\0';
    return true;
  }
  const std::string nu = Rogne(SansCommentaire(texte));
  if (nu == "-") {
    c->genre = Changement::Genre::kSuppressionValeur;
    return true;
  }
  if (nu.compare(0, 6, "dword:") == 0) {
    unsigned long n = 0;
    if (!LireHexa(Rogne(nu.substr(6)), &n)) return false;
    c->type = REG_DWORD;
    c->donnees.clear();
    for (int k = 0; k < 4; ++k) c->donnees += static_cast<char>((n >> (8 * k)) & 0xFF);
    return true;
  }
  if (nu.compare(0, 4, "hex:") == 0) {
    c->type = REG_BINARY;
    return LireOctets(nu.substr(4), &c->donnees);
  }
  if (nu.compare(0, 4, "hex(") == 0) {
    size_t fin = nu.find("):");
    unsigned long type = 0;
    if (fin == std::string::npos || !LireHexa(nu.substr(4, fin - 4), &type)) return false;
    c->type = static_cast<DWORD>(type);
    // As written: a REG_EXPAND_SZ or REG_MULTI_SZ gets no NUL it lacks.
    return LireOctets(nu.substr(fin + 2), &c->donnees);
  }
  return false;
}

// The registry's limits, checked while reading so that a file the registry
// would refuse halfway is refused before anything is written.
using plateforme::kLongueurMaxNomCle;
using plateforme::kLongueurMaxNomValeur;
using plateforme::kProfondeurMax;

// Empty when the registry takes `cle` (a path below the root, one trailing
// backslash allowed) as the key of a section of `genre` (a key to create,
// or one to delete), else why not.
std::string FauteDeChemin(const std::string& cle, Changement::Genre genre) {
  if (cle.empty()) {
    return genre == Changement::Genre::kSuppressionCle ? _("HKEY_CLASSES_ROOT cannot be deleted")
                                                       : "";
  }
  // The registry takes names as C strings: one holding a NUL would be cut
  // there, and another key than the one written would be made.
  if (cle.find('\0') != std::string::npos) return _("key name holding a NUL byte");
  // One trailing backslash is dropped, no more: with two, an empty last component remains and is
  // refused below.
  std::string reste = cle.back() == '\\' ? cle.substr(0, cle.size() - 1) : cle;
  size_t profondeur = 0;
  for (size_t debut = 0;; ++profondeur) {
    size_t fin = reste.find('\\', debut);
    size_t longueur = (fin == std::string::npos ? reste.size() : fin) - debut;
    if (longueur == 0) return plateforme::Former(_("empty key name in %s"), {cle});
    if (longueur > kLongueurMaxNomCle) {
      return plateforme::Former(_("key name longer than %s bytes"),
                                {std::to_string(kLongueurMaxNomCle)});
    }
    if (fin == std::string::npos) break;
    debut = fin + 1;
  }
  // The break skips the loop's increment, so profondeur counts the backslashes and the levels are
  // one more: A\B\C leaves 2, for 3 levels.
  if (profondeur + 1 > kProfondeurMax) {
    return plateforme::Former(_("key more than %s levels below HKEY_CLASSES_ROOT"),
                              {std::to_string(kProfondeurMax)});
  }
  return "";
}

}  // namespace

std::string FauteALaLigne(size_t numero, const std::string& quoi) {
  // TRANSLATORS: a line number of a REGEDIT4 text, then what is wrong there.
  return plateforme::Former(_("line %s: %s"), {std::to_string(numero), quoi});
}

bool CheminSousRacine(const std::string& cle, std::string* chemin) {
  // Without a backslash barre is npos and tete is the whole of cle, so a bare root name gives an
  // empty path.
  size_t barre = cle.find('\\');
  std::string tete = cle.substr(0, barre);
  if (EgalSansCasse(tete, kRacine) || EgalSansCasse(tete, "HKCR")) {
    *chemin = barre == std::string::npos ? std::string() : cle.substr(barre + 1);
    return true;
  }
  // Root names ignore case like every key name, so "hkey_local_machine\X"
  // is another root too, not a key of that name under this one.
  if (EgauxSansCasseAscii(std::string_view(tete).substr(0, 5), "HKEY_")) return false;
  *chemin = cle;
  return true;
}

bool FormaterValeur(const std::string& nom, DWORD type, const std::string& donnees,
                    std::string* ligne, std::string* erreur) {
  // The reader splits lines before it looks at quotes, so a line break in a name would cut the
  // value in two.
  if (nom.find_first_of("\r\n") != std::string::npos) {
    *erreur = plateforme::Former(_("the value name \"%s\" holds a line break"), {Echapper(nom)});
    return false;
  }
  // Appended piece by piece: g++ 12 at -O3 mistakes "literal" + string for
  // an overlapping copy (-Wrestrict).
  if (nom.empty()) {
    ligne->assign("@=");
  } else {
    ligne->assign(1, '"').append(Echapper(nom)).append("\"=");
  }
  if (type == REG_SZ && TexteSimple(donnees)) {
    ligne->append(1, '"').append(Echapper(donnees.substr(0, donnees.size() - 1))).append(1, '"');
    return true;
  }
  char tampon[32];
  // A REG_DWORD of another size is not one 32-bit number: it falls through to the hexadecimal form
  // with its type, which keeps its bytes.
  if (type == REG_DWORD && donnees.size() == 4) {
    unsigned long n = 0;
    for (int k = 3; k >= 0; --k) n = n * 256 + static_cast<unsigned char>(donnees[k]);
    snprintf(tampon, sizeof tampon, "dword:%08lx", n);
    *ligne += tampon;
    return true;
  }
  if (type == REG_BINARY) {
    *ligne += "hex:";
  } else {
    snprintf(tampon, sizeof tampon, "hex(%x):", static_cast<unsigned>(type));
    *ligne += tampon;
  }
  for (size_t i = 0; i < donnees.size(); ++i) {
    // Without the cast, a byte above 127 would be negative where char is signed, and ff would
    // print as ffffffff.
    snprintf(tampon, sizeof tampon, i ? ",%02x" : "%02x", static_cast<unsigned char>(donnees[i]));
    *ligne += tampon;
  }
  return true;
}

bool AnalyserRegedit4(const std::string& texte, std::vector<Changement>* changements,
                      std::string* erreur) {
  changements->clear();
  auto faute = [&](size_t numero, const std::string& quoi) {
    *erreur = FauteALaLigne(numero, quoi);
    return false;
  };
  // Said for what it is: the mark is invisible in most editors, and
  // "REGEDIT4 expected" on a line that shows REGEDIT4 would puzzle.
  if (texte.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    return faute(1, _("the file starts with a UTF-8 byte-order mark (bytes EF BB BF), which a "
                      "REGEDIT4 text never has: save it without one"));
  }
  // Lines end in CR LF, LF or CR alone, each counted as one line.
  std::vector<std::string> lignes;
  for (size_t debut = 0; debut <= texte.size();) {
    size_t fin = texte.find_first_of("\r\n", debut);
    if (fin == std::string::npos) fin = texte.size();
    lignes.push_back(texte.substr(debut, fin - debut));
    debut = fin + (texte.compare(fin, 2, "\r\n") == 0 ? 2 : 1);
  }
  size_t n = 0;
  while (n < lignes.size() && Rogne(lignes[n]).empty()) ++n;
  if (n == lignes.size()) {
    // Blank throughout: no line to name.
    *erreur = _("empty text: \"REGEDIT4\" expected at the start");
    return false;
  }
  if (Rogne(lignes[n]) != "REGEDIT4") {
    return faute(n + 1, _("\"REGEDIT4\" expected at the start"));
  }
  bool dans_cle = false;
  std::string cle;
  for (++n; n < lignes.size(); ++n) {
    size_t numero = n + 1;
    const std::string ligne = Rogne(lignes[n]);
    if (LigneMuette(ligne)) continue;
    if (ligne[0] == '[') {
      if (ligne.back() != ']') return faute(numero, _("\"]\" expected at the end of a section"));
      bool suppression = ligne.size() > 1 && ligne[1] == '-';
      std::string nom = ligne.substr(suppression ? 2 : 1, ligne.size() - (suppression ? 3 : 2));
      std::string tete = nom.substr(0, nom.find('\\'));
      bool racine = EgalSansCasse(tete, kRacine) || EgalSansCasse(tete, "HKCR");
      if (!racine || !CheminSousRacine(nom, &cle)) {
        return faute(numero, plateforme::Former(_("key outside HKEY_CLASSES_ROOT: %s"), {nom}));
      }
      Changement c;
      c.genre = suppression ? Changement::Genre::kSuppressionCle : Changement::Genre::kCle;
      if (std::string pourquoi = FauteDeChemin(cle, c.genre); !pourquoi.empty()) {
        return faute(numero, pourquoi);
      }
      c.cle = cle;
      c.ligne = static_cast<int>(numero);
      changements->push_back(c);
      dans_cle = !suppression;
      continue;
    }
    if (!dans_cle) return faute(numero, _("value outside any key"));
    Changement c;
    c.cle = cle;
    c.ligne = static_cast<int>(numero);
    size_t i = 0;
    std::string pourquoi;
    if (ligne[0] == '@') {
      i = 1;
    } else if (ligne[0] != '"' || !LireGuillemets(ligne, &i, &c.nom, &pourquoi)) {
      return faute(numero, pourquoi.empty() ? _("value name expected") : pourquoi);
    }
    if (c.nom.find('\0') != std::string::npos) {
      return faute(numero, _("value name holding a NUL byte"));
    }
    if (c.nom.size() > kLongueurMaxNomValeur) {
      return faute(numero, plateforme::Former(_("value name longer than %s bytes"),
                                              {std::to_string(kLongueurMaxNomValeur)}));
    }
    while (i < ligne.size() && Blanc(ligne[i])) ++i;
    if (i >= ligne.size() || ligne[i] != '=') return faute(numero, _("\"=\" expected"));
    std::string donnees = Rogne(ligne.substr(i + 1));
    if (donnees.compare(0, 3, "hex") == 0) {
      // A long list goes on over the lines that follow while each ends in
      // '\'; blank and comment lines between them are skipped. A '\' with
      // no list after it (the end of the text, another value, a section)
      // ends the list.
      donnees = Rogne(SansCommentaire(donnees));
      while (!donnees.empty() && donnees.back() == '\\') {
        donnees.pop_back();
        size_t suite = n + 1;
        while (suite < lignes.size() && LigneMuette(Rogne(lignes[suite]))) ++suite;
        if (suite == lignes.size()) break;
        const std::string morceau = Rogne(SansCommentaire(lignes[suite]));
        if (morceau.empty() || Chiffre(morceau[0]) < 0) break;
        n = suite;
        donnees += morceau;
      }
    }
    if (!LireDonnees(donnees, &c, &pourquoi)) {
      return faute(numero, pourquoi.empty()
                               ? plateforme::Former(_("unreadable data: %s"), {donnees})
                               : pourquoi);
    }
    changements->push_back(c);
  }
  return true;
}

}  // namespace registre
