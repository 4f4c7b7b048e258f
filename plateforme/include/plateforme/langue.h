// The user's language for the messages of the programs and the tools.
//
// Messages are written in English in the code and looked up, through GNU
// gettext, in the catalogue of the "quelvar" domain for the user's locale
// (LC_ALL, LC_MESSAGES, LANG). The catalogues are found beside the program
// that runs: <program's directory>/locale in a build tree, else
// <program's directory>/../share/locale once installed, so an installed
// tree can be moved as a whole, as its run paths allow.
//
// Texts that the system fixes (quelvar's usage text, the strings stored in
// the registry) never go through here.
//
// C++ only; exported from libplateforme.so for the programs and tools.
#ifndef PLATEFORME_LANGUE_H_
#define PLATEFORME_LANGUE_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "plateforme/types.h"

namespace plateforme {

// Takes the message locale and the character set from the environment and
// binds the catalogue directory. Only LC_MESSAGES and LC_CTYPE change: the
// numbers and collation of the C library stay those of the C locale.
// Idempotent. REQUIRES: no other thread of the process runs yet (setlocale
// is not thread-safe), so programs call it first thing in main.
PLATEFORME_API void ActiverLangue();

// The translation of texte in the user's language, or texte itself (in
// English, the C locale, or when the catalogue lacks it). The pointer is
// valid for the life of the process. Thread-safe.
PLATEFORME_API const char* Traduction(const char* texte);

// modele with each "%s" replaced by the next of morceaux, and each "%N$s"
// by the N-th (from 1), so a translation may put them in another order;
// "%%" is one '%'. A placeholder beyond morceaux becomes empty. Allocates;
// throws std::bad_alloc when memory runs out.
PLATEFORME_API std::string Former(std::string_view modele,
                                  std::initializer_list<std::string_view> morceaux);

}  // namespace plateforme

// Marks a message for translation, where it is used.
#define _(texte) ::plateforme::Traduction(texte)
// Marks a message for the catalogue without translating it there (a table
// of texts translated where they are printed).
#define N_(texte) texte

#endif  // PLATEFORME_LANGUE_H_
