// The REGEDIT4 text form of the registry: writing one value line, and
// reading a whole text back into the list of changes it asks for.
//
//   REGEDIT4
//
//   [HKEY_CLASSES_ROOT\Cle\Sous]      key, created when missing
//   @="texte"                         default value, REG_SZ ("\\" and "\"")
//   "nom"=dword:0000002a              REG_DWORD
//   "nom"=hex:01,02                   REG_BINARY
//   "nom"=hex(7):61,00,00             any other type, in hexadecimal
//   "nom"=-                           value deleted
//   [-HKEY_CLASSES_ROOT\Cle]          key deleted with all below it
//
// Bytes above 127 pass through unchanged (the text is Windows-1252).
//
// Read as the form's own tools read it: lines may end in CR LF, LF or CR;
// blanks may stand at either end of a line, around '=' and after "dword:";
// ';' and '#' start comment lines, and ';' a comment after a value; a
// hexadecimal list may end in a comma, and its continued lines may have
// blank or comment lines between them. A quoted text escapes only '\' and
// '"': any other backslash is a fault, never dropped.
#ifndef PLATEFORME_OUTILS_REGISTRE_REGEDIT4_H_
#define PLATEFORME_OUTILS_REGISTRE_REGEDIT4_H_

#include <string>
#include <vector>

#include "plateforme/types.h"

namespace registre {

inline constexpr const char* kRacine = "HKEY_CLASSES_ROOT";

// One change read from a REGEDIT4 text.
struct Changement {
  enum class Genre { kCle, kSuppressionCle, kValeur, kSuppressionValeur };
  Genre genre = Genre::kCle;
  std::string cle;  // path below HKEY_CLASSES_ROOT; empty for the root itself
  std::string nom;  // value name; empty for the default value
  DWORD type = 0;
  std::string donnees;
  int ligne = 0;  // where it was read, for messages
};

// The line for value `nom`, without its line end. Returns false (and sets
// *erreur) for a name that the form cannot carry (a line end in it).
bool FormaterValeur(const std::string& nom, DWORD type, const std::string& donnees,
                    std::string* ligne, std::string* erreur);

// Reads a whole REGEDIT4 text. Returns false at the first fault, with
// *erreur naming its line ("line N: ..."); *changements is complete only on
// success. A path or a name the registry would refuse (an empty component,
// a name over its limit, a key too deep, the root deleted) is a fault here
// too, and so is a UTF-8 byte-order mark, which the form never has.
bool AnalyserRegedit4(const std::string& texte, std::vector<Changement>* changements,
                      std::string* erreur);

// The message of a fault found at line `numero` (from 1) of a text, in the
// user's language: `quoi` says what is wrong there.
std::string FauteALaLigne(size_t numero, const std::string& quoi);

// The path below HKEY_CLASSES_ROOT that `cle` names: "HKEY_CLASSES_ROOT\X",
// "HKCR\X" or plain "X". Returns false for a path under another root.
bool CheminSousRacine(const std::string& cle, std::string* chemin);

}  // namespace registre

#endif  // PLATEFORME_OUTILS_REGISTRE_REGEDIT4_H_
