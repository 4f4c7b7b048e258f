// The scope guard for an open registry key: whoever opens a key with a Reg*
// call (registre.h) holds it in one, and it is closed when the scope ends,
// also when an exception leaves it.
//
// C++ only; header-only over the exported RegCloseKey.
#ifndef PLATEFORME_CLE_OUVERTE_H_
#define PLATEFORME_CLE_OUVERTE_H_

#include "plateforme/registre.h"

namespace plateforme {

// Owns one key handle (or none); never copied. Not thread-safe: one owner
// uses it, as a handle is used.
class CleOuverte {
 public:
  CleOuverte() = default;
  ~CleOuverte() { Fermer(); }
  CleOuverte(const CleOuverte&) = delete;
  CleOuverte& operator=(const CleOuverte&) = delete;

  // Where a Reg* call writes the key it opens or creates; the key held
  // before is closed first, so one guard serves a loop of openings.
  HKEY* Adresse() {
    Fermer();
    return &cle_;
  }
  // The key held; null when none.
  HKEY Cle() const { return cle_; }
  // Closes the key held, if any, before the scope ends.
  void Fermer() {
    if (cle_ != nullptr) RegCloseKey(cle_);
    cle_ = nullptr;
  }

 private:
  HKEY cle_ = nullptr;
};

}  // namespace plateforme

#endif  // PLATEFORME_CLE_OUVERTE_H_
