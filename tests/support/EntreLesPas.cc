#include "support/EntreLesPas.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <utility>

namespace essai {

namespace {

std::atomic<EntreLesPas*> actif{nullptr};

// The C library's own definition of `nom`, past this program's.
template <typename Fonction>
Fonction Suivante(const char* nom) {
  return reinterpret_cast<Fonction>(dlsym(RTLD_NEXT, nom));
}

// Runs `appel` between the steps of the active object, when `chemin` is
// the path it waits for.
template <typename Appel>
int Entre(const char* chemin, Appel appel) {
  EntreLesPas* pas = actif.load();
  if (pas == nullptr || !pas->Avant(chemin)) return appel();
  const int resultat = appel();
  const int erreur = errno;
  pas->Apres();
  errno = erreur;
  return resultat;
}

}  // namespace

EntreLesPas::EntreLesPas(std::string nom, std::function<void()> avant, std::function<void()> apres)
    : nom_(std::move(nom)), avant_(std::move(avant)), apres_(std::move(apres)) {
  actif.store(this);
}

EntreLesPas::~EntreLesPas() { actif.store(nullptr); }

bool EntreLesPas::Avant(const char* chemin) {
  if (vu_ || chemin == nullptr) return false;
  const char* barre = std::strrchr(chemin, '/');
  if (nom_ != (barre ? barre + 1 : chemin)) return false;
  vu_ = true;
  avant_();
  return true;
}

void EntreLesPas::Apres() { apres_(); }

}  // namespace essai

// Seen by the libraries: the build hides a program's symbols by default.
#define VISIBLE __attribute__((visibility("default")))

extern "C" {

VISIBLE int lstat(const char* chemin, struct stat* etat) {
  static auto suivante = essai::Suivante<int (*)(const char*, struct stat*)>("lstat");
  return essai::Entre(chemin, [&] { return suivante(chemin, etat); });
}

VISIBLE int openat(int repertoire, const char* chemin, int drapeaux, ...) {
  static auto suivante = essai::Suivante<int (*)(int, const char*, int, ...)>("openat");
  mode_t mode = 0;
  if ((drapeaux & O_CREAT) != 0 || (drapeaux & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, drapeaux);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return essai::Entre(chemin, [&] { return suivante(repertoire, chemin, drapeaux, mode); });
}

}  // extern "C"
