// Which store the calls on HKEY_CLASSES_ROOT use: the one a test installed,
// else the SQLite file named by the environment at the time of the call.
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>

#include "plateforme/registre_magasin.h"

namespace plateforme {
namespace {

// The store of the default file, kept while the file named and the file on
// disk stay the same; a new one when either changes (a test pointing
// PLATEFORME_REGISTRE elsewhere, a file removed and made again).
struct Defaut {
  std::string fichier;
  dev_t peripherique = 0;
  ino_t inoeud = 0;  // 0: the file did not exist when last looked at
  std::shared_ptr<MagasinRegistre> magasin;
};

std::mutex mutex_magasins;
std::shared_ptr<MagasinRegistre> installe;  // guarded by mutex_magasins
Defaut defaut;                              // guarded by mutex_magasins

// REQUIRES: mutex_magasins held.
std::shared_ptr<MagasinRegistre> MagasinParDefaut() {
  std::string fichier = CheminRegistre();
  struct stat etat;
  bool existe = stat(fichier.c_str(), &etat) == 0;
  bool meme = defaut.magasin && defaut.fichier == fichier;
  if (meme && existe && defaut.inoeud != 0) {
    meme = defaut.peripherique == etat.st_dev && defaut.inoeud == etat.st_ino;
  } else if (meme && !existe && defaut.inoeud != 0) {
    meme = false;
  }
  if (!meme) {
    defaut = Defaut{fichier, 0, 0, CreerMagasinSqlite(fichier)};
  }
  if (existe && defaut.inoeud == 0) {
    defaut.peripherique = etat.st_dev;
    defaut.inoeud = etat.st_ino;
  }
  return defaut.magasin;
}

}  // namespace

MagasinRegistre::~MagasinRegistre() = default;

std::string CheminRegistre() {
  if (const char* chemin = std::getenv("PLATEFORME_REGISTRE"); chemin && *chemin) return chemin;
  std::string base;
  if (const char* etat = std::getenv("XDG_STATE_HOME"); etat && *etat) {
    base = etat;
  } else {
    const char* maison = std::getenv("HOME");
    base = std::string(maison && *maison ? maison : ".") + "/.local/state";
  }
  return base + "/plateforme/registre.sqlite";
}

void InstallerMagasin(std::shared_ptr<MagasinRegistre> magasin) {
  std::lock_guard<std::mutex> verrou(mutex_magasins);
  installe = std::move(magasin);
}

void RestaurerMagasinParDefaut() { InstallerMagasin(nullptr); }

std::shared_ptr<MagasinRegistre> MagasinCourant() {
  std::lock_guard<std::mutex> verrou(mutex_magasins);
  if (installe) return installe;
  return MagasinParDefaut();
}

MagasinInstalle::MagasinInstalle(std::shared_ptr<MagasinRegistre> magasin) {
  std::lock_guard<std::mutex> verrou(mutex_magasins);
  avant_ = std::move(installe);
  installe = std::move(magasin);
}

MagasinInstalle::~MagasinInstalle() { InstallerMagasin(std::move(avant_)); }

}  // namespace plateforme
