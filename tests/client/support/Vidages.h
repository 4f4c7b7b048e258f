// The draining side of the finished-flag protocol, as the tests play it:
// drains a record's buffer until its flag is seen, then once more.
//
// Run on the one thread that drains the buffer; the record is shared as
// ParametresFil says.
#ifndef TESTS_CLIENT_SUPPORT_VIDAGES_H_
#define TESTS_CLIENT_SUPPORT_VIDAGES_H_

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "client/ParametresFil.h"
#include "client/TamponPartage.h"
#include "plateforme/noyau.h"

namespace essai {

// The non-empty drains, in order. Until the flag, a pass drains only when
// the buffer holds more than seuil bytes (0: at every pass), as a slow
// drainer would; the last drain takes the rest.
inline std::vector<std::string> Vidages(ParametresFil& fil, size_t seuil = 0) {
  std::vector<std::string> morceaux;
  for (;;) {
    const bool fini = fil.termine.load(std::memory_order_acquire);
    if (fini || fil.tampon->Taille() > seuil) {
      std::string morceau = fil.tampon->Emporter();
      if (!morceau.empty()) morceaux.push_back(std::move(morceau));
    }
    if (fini) return morceaux;
    Sleep(0);
  }
}

// Everything appended, in order.
inline std::string ToutEmporter(ParametresFil& fil) {
  std::string texte;
  for (const std::string& morceau : Vidages(fil)) texte += morceau;
  return texte;
}

}  // namespace essai

#endif  // TESTS_CLIENT_SUPPORT_VIDAGES_H_
