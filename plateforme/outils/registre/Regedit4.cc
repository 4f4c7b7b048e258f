/*
 * Turns registry values into lines of REGEDIT4 text, and such a text back into a list of changes,
 * without touching the registry itself. Writing uses a quoted text or a dword where reading it
 * gives back the same bytes, and hexadecimal otherwise. Reading splits the text into lines, checks
 * the header, then takes sections and values in order, each value going under the last key opened.
 * LireGuillemets, LireOctets and LireHexa decode the pieces, and FauteDeChemin screens each key.
 * The first fault ends the reading, so the list is to be used only after a true result.
 */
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

// Reads a quoted text at texte[*i] (on its opening quote), unescaping.
bool LireGuillemets(const std::string& texte, size_t* i, std::string* resultat) {
  // *i moves only on success, to just past the closing quote, so that the caller can test what
  // follows.
  resultat->clear();
  for (size_t j = *i + 1; j < texte.size(); ++j) {
    char c = texte[j];
    if (c == '"') {
      *i = j + 1;
      return true;
    }
    // The character after a backslash is taken as it is, so \" does not end the text. A backslash
    // at the very end has nothing to escape and leaves the text unclosed, hence false.
    if (c == '\\' && j + 1 < texte.size()) c = texte[++j];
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
    // Each byte needs two digits: "1,2" fails because the comma is no digit, and a lone last digit
    // gets -1 here instead of a read past the end.
    int bas = i + 1 < texte.size() ? Chiffre(texte[i + 1]) : -1;
    if (haut < 0 || bas < 0) return false;
    *octets += static_cast<char>(haut * 16 + bas);
    i += 2;
    blancs();
    if (i == texte.size()) return true;
    if (texte[i] != ',') return false;
    // A comma promises another byte: the next turn fails if the text ends there, so "01," is
    // refused, while an empty text is zero bytes.
    ++i;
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

// The value part of a value line (after '='), into the change.
bool LireDonnees(const std::string& texte, Changement* c) {
  // Only a bare - deletes; the quoted text "-" begins with a quote and is stored as data.
  if (texte == "-") {
    c->genre = Changement::Genre::kSuppressionValeur;
    return true;
  }
  c->genre = Changement::Genre::kValeur;
  if (!texte.empty() && texte[0] == '"') {
    size_t i = 0;
    if (!LireGuillemets(texte, &i, &c->donnees) || i != texte.size()) return false;
    c->type = REG_SZ;
    c->donnees += '\0';
    return true;
  }
  if (texte.compare(0, 6, "dword:") == 0) {
    unsigned long n;
    if (!LireHexa(texte.substr(6), &n)) return false;
    c->type = REG_DWORD;
    c->donnees.clear();
    // Lowest byte first, whatever the machine's own order: 0000002a becomes 2a 00 00 00.
    // FormaterValeur rebuilds the number from the last byte down.
    for (int k = 0; k < 4; ++k) c->donnees += static_cast<char>((n >> (8 * k)) & 0xFF);
    return true;
  }
  if (texte.compare(0, 4, "hex:") == 0) {
    c->type = REG_BINARY;
    return LireOctets(texte.substr(4), &c->donnees);
  }
  if (texte.compare(0, 4, "hex(") == 0) {
    // In "hex(7):" this finds 5, so one digit is read from index 4. The result cannot be below 4,
    // as the text starts with "hex(", so fin - 4 does not wrap.
    size_t fin = texte.find("):");
    unsigned long type;
    if (fin == std::string::npos || !LireHexa(texte.substr(4, fin - 4), &type)) return false;
    c->type = static_cast<DWORD>(type);
    return LireOctets(texte.substr(fin + 2), &c->donnees);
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

void Rogner(std::string* texte) {
  // Only the end is trimmed. In a text of blanks alone the search finds nothing, and the whole is
  // erased.
  size_t fin = texte->find_last_not_of(" \t");
  texte->erase(fin == std::string::npos ? 0 : fin + 1);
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
  std::vector<std::string> lignes;
  // The <= gives one empty line for an empty text. A last line without a line end runs to the end
  // of the text; debut then passes the size and the loop stops.
  for (size_t debut = 0; debut <= texte.size();) {
    size_t fin = texte.find('\n', debut);
    if (fin == std::string::npos) fin = texte.size();
    std::string ligne = texte.substr(debut, fin - debut);
    if (!ligne.empty() && ligne.back() == '\r') ligne.pop_back();
    lignes.push_back(ligne);
    debut = fin + 1;
  }
  size_t n = 0;
  auto faute = [&](size_t numero, const std::string& quoi) {
    *erreur = FauteALaLigne(numero, quoi);
    return false;
  };
  while (n < lignes.size() && lignes[n].empty()) ++n;
  if (n == lignes.size()) {
    // Blank throughout: no line to name.
    *erreur = _("empty text: \"REGEDIT4\" expected at the start");
    return false;
  }
  // Compared before any trimming: a trailing blank or another case is refused, while a final CR is
  // already gone.
  if (lignes[n] != "REGEDIT4") {
    return faute(n + 1, _("\"REGEDIT4\" expected at the start"));
  }
  bool dans_cle = false;
  std::string cle;
  for (++n; n < lignes.size(); ++n) {
    // Taken before continuation lines move n on, so a fault in a long value names the line it
    // starts on.
    size_t numero = n + 1;
    std::string ligne = lignes[n];
    Rogner(&ligne);
    if (ligne.empty() || ligne[0] == ';') continue;
    if (ligne[0] == '[') {
      if (ligne.back() != ']') return faute(numero, _("\"]\" expected at the end of a section"));
      bool suppression = ligne.size() > 1 && ligne[1] == '-';
      // The brackets just checked, and the - if present, make the lengths at least zero: [-HKCR\A]
      // has 9 characters and gives 6 from index 2.
      std::string nom = ligne.substr(suppression ? 2 : 1, ligne.size() - (suppression ? 3 : 2));
      std::string tete = nom.substr(0, nom.find('\\'));
      // CheminSousRacine takes a plain path as lying below the root, but in a text the root must
      // be written out, so it is checked first.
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
      // A deleted key opens no section: value lines after it are refused until the next key.
      dans_cle = !suppression;
      continue;
    }
    if (!dans_cle) return faute(numero, _("value outside any key"));
    Changement c;
    c.cle = cle;
    c.ligne = static_cast<int>(numero);
    size_t i = 0;
    if (ligne[0] == '@') {
      // c.nom stays empty, as it does for "": both name the default value. Either way i then
      // stands where the = must be.
      i = 1;
    } else if (ligne[0] != '"' || !LireGuillemets(ligne, &i, &c.nom)) {
      return faute(numero, _("value name expected"));
    }
    if (c.nom.find('\0') != std::string::npos) {
      return faute(numero, _("value name holding a NUL byte"));
    }
    if (c.nom.size() > kLongueurMaxNomValeur) {
      return faute(numero, plateforme::Former(_("value name longer than %s bytes"),
                                              {std::to_string(kLongueurMaxNomValeur)}));
    }
    if (i >= ligne.size() || ligne[i] != '=') return faute(numero, _("\"=\" expected"));
    std::string donnees = ligne.substr(i + 1);
    // Long hexadecimal lists go on over several lines ending in '\'.
    while (donnees.compare(0, 3, "hex") == 0 && !donnees.empty() && donnees.back() == '\\' &&
           n + 1 < lignes.size()) {
      // The next line is joined without its outer blanks: "hex:01,\" then "  02" gives
      // "hex:01,02". A backslash on the text's last line stays, and LireDonnees refuses it.
      donnees.pop_back();
      std::string suite = lignes[++n];
      Rogner(&suite);
      donnees += suite.substr(suite.find_first_not_of(" \t") == std::string::npos
                                  ? suite.size()
                                  : suite.find_first_not_of(" \t"));
    }
    if (!LireDonnees(donnees, &c))
      return faute(numero, plateforme::Former(_("unreadable data: %s"), {donnees}));
    // Changes keep the order of the text, and a value given twice stays in the list twice.
    changements->push_back(c);
  }
  return true;
}

}  // namespace registre
