// Which store the calls on HKEY_CLASSES_ROOT use: the batch's on its thread,
// else the one a test installed (in the test build), else the SQLite file
// named by the environment at the time of the call.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "registre/lots.h"
#include "registre/magasin.h"

namespace plateforme {
namespace {

// The store of the default file, kept while the file named and the file on
// disk stay the same; a new one when either changes (a test pointing
// PLATEFORME_REGISTRE elsewhere, a file removed and made again, a file made
// where there was none).
struct Defaut {
  std::string fichier;
  dev_t peripherique = 0;
  ino_t inoeud = 0;  // 0: the file did not exist when last looked at
  std::shared_ptr<MagasinRegistre> magasin;
};

std::mutex mutex_magasins;
// What registre::Imposer set; in the shipped library nothing does.
std::shared_ptr<MagasinRegistre> impose;  // guarded by mutex_magasins
Defaut defaut;                            // guarded by mutex_magasins

// REQUIRES: mutex_magasins held.
std::shared_ptr<MagasinRegistre> MagasinParDefaut() {
  std::string fichier = CheminRegistre();
  struct stat etat;
  bool existe = stat(fichier.c_str(), &etat) == 0;
  bool meme = defaut.magasin && defaut.fichier == fichier;
  if (meme && existe && defaut.inoeud != 0) {
    meme = defaut.peripherique == etat.st_dev && defaut.inoeud == etat.st_ino;
  } else if (meme && existe != (defaut.inoeud != 0)) {
    // Gone since, or made since: by this store's last call or by another
    // process, and replaced since then perhaps, so which file the store
    // holds open is unknown. A new store opens the file that is there.
    meme = false;
  }
  if (!meme) {
    // Looked at before the store opens anything: should the file be
    // replaced in between, the next call finds it changed and starts over,
    // never the other way round.
    defaut = Defaut{fichier, existe ? etat.st_dev : 0, existe ? etat.st_ino : 0,
                    CreerMagasinSqlite(fichier)};
  }
  return defaut.magasin;
}

// The user's home directory: $HOME when it is absolute, else the user's
// entry in the password database (a service or `env -i` may leave HOME
// unset), else "" (the registry then lands under /, where writing fails
// rather than scattering registries over whatever directory a program
// was started in).
std::string Maison() {
  if (const char* maison = std::getenv("HOME"); maison && maison[0] == '/') return maison;
  long taille = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> tampon(taille > 0 ? static_cast<size_t>(taille) : 16384);
  struct passwd entree;
  struct passwd* trouvee = nullptr;
  if (getpwuid_r(getuid(), &entree, tampon.data(), tampon.size(), &trouvee) == 0 && trouvee &&
      trouvee->pw_dir && trouvee->pw_dir[0] == '/') {
    return trouvee->pw_dir;
  }
  return "";
}

// `relatif` against the current directory, as the system resolves it now,
// with its "." components left out: the file that a relative
// PLATEFORME_REGISTRE names at this call, and the name messages show.
// `relatif` itself when the current directory cannot be told.
std::string Absolu(const std::string& relatif) {
  std::vector<char> tampon(4096);
  while (getcwd(tampon.data(), tampon.size()) == nullptr) {
    if (errno != ERANGE) return relatif;
    tampon.resize(tampon.size() * 2);
  }
  std::string resultat = tampon.data();
  for (size_t debut = 0; debut <= relatif.size();) {
    size_t fin = relatif.find('/', debut);
    if (fin == std::string::npos) fin = relatif.size();
    std::string composant = relatif.substr(debut, fin - debut);
    if (!composant.empty() && composant != ".") {
      if (resultat.back() != '/') resultat += '/';
      resultat += composant;
    }
    debut = fin + 1;
  }
  return resultat;
}

}  // namespace

MagasinRegistre::~MagasinRegistre() = default;

std::string CheminRegistre() {
  if (const char* chemin = std::getenv("PLATEFORME_REGISTRE"); chemin && *chemin) {
    return chemin[0] == '/' ? std::string(chemin) : Absolu(chemin);
  }
  // A relative XDG_STATE_HOME is ignored, as the XDG base directory rules
  // ask: the registry must not depend on the current directory.
  std::string base;
  if (const char* etat = std::getenv("XDG_STATE_HOME"); etat && etat[0] == '/') {
    base = etat;
  } else {
    base = Maison() + "/.local/state";
  }
  return base + "/plateforme/registre.sqlite";
}

std::shared_ptr<MagasinRegistre> MagasinCourant() {
  if (const std::shared_ptr<MagasinRegistre>* du_lot = registre::MagasinDuFil()) return *du_lot;
  std::lock_guard<std::mutex> verrou(mutex_magasins);
  if (impose) return impose;
  return MagasinParDefaut();
}

std::shared_ptr<MagasinRegistre> registre::Imposer(std::shared_ptr<MagasinRegistre> magasin) {
  std::lock_guard<std::mutex> verrou(mutex_magasins);
  std::swap(impose, magasin);
  return magasin;
}

}  // namespace plateforme
