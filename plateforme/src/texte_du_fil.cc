/*
 * A thread's first Noter allocates its string and later ones reuse it; Oublier only empties it,
 * and DetruireTexte deletes it when the thread ends.
 */
#include "texte_du_fil.h"

#include <new>

namespace plateforme {

namespace {

void DetruireTexte(void* texte) { delete static_cast<std::string*>(texte); }

}  // namespace

bool TexteDuFil::Cle() const noexcept {
  try {
    // A failed pthread_key_create still completes the call_once, so later calls do not retry.
    std::call_once(une_fois_, [this] { valide_ = pthread_key_create(&cle_, DetruireTexte) == 0; });
  } catch (...) {
    return false;
  }
  return valide_;
}

void TexteDuFil::Noter(std::string_view texte) noexcept {
  if (!Cle()) return;
  auto* actuel = static_cast<std::string*>(pthread_getspecific(cle_));
  try {
    if (actuel == nullptr) {
      actuel = new std::string(texte);
      if (pthread_setspecific(cle_, actuel) != 0) {
        // The key does not hold this string, so its destructor would never free it.
        delete actuel;
      }
      return;
    }
    actuel->assign(texte);
  } catch (const std::bad_alloc&) {
    // A failed assign leaves the old text, which Vue would return as the current one.
    if (actuel != nullptr) actuel->clear();
  }
}

void TexteDuFil::Oublier() noexcept {
  if (!Cle()) return;
  if (auto* actuel = static_cast<std::string*>(pthread_getspecific(cle_))) actuel->clear();
}

std::string_view TexteDuFil::Vue() const noexcept {
  if (!Cle()) return std::string_view();
  auto* actuel = static_cast<const std::string*>(pthread_getspecific(cle_));
  return actuel != nullptr ? std::string_view(*actuel) : std::string_view();
}

}  // namespace plateforme
