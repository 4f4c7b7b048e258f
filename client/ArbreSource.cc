#include "client/ArbreSource.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "client/Echecs.h"
#include "client/OuvertureSansLien.h"
#include "plateforme/langue.h"

namespace {

constexpr std::string_view kExtensions[] = {"c",   "cc",  "cpp", "cxx", "c++", "h",   "hh",  "hpp",
                                            "hxx", "h++", "inl", "ipp", "tcc", "ixx", "cppm"};

int64_t Nanosecondes(const struct timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::string Joindre(const std::string& repertoire, const std::string& nom) {
  return repertoire.empty() ? nom : repertoire + "/" + nom;
}

// The names in the directory open as fd (which it takes), in byte order.
// False with errno set when it cannot be read.
bool Lister(int fd, std::vector<std::string>* noms) {
  DIR* flux = ::fdopendir(fd);
  if (flux == nullptr) {
    const int erreur = errno;
    ::close(fd);
    errno = erreur;
    return false;
  }
  errno = 0;
  while (const dirent* entree = ::readdir(flux)) {
    const std::string_view nom = entree->d_name;
    if (nom != "." && nom != "..") noms->emplace_back(nom);
    errno = 0;
  }
  const int erreur = errno;
  ::closedir(flux);
  std::sort(noms->begin(), noms->end());
  errno = erreur;
  return erreur == 0;
}

}  // namespace

EtatSource EtatSource::De(const struct stat& etat) {
  EtatSource source;
  source.peripherique = etat.st_dev;
  source.inoeud = etat.st_ino;
  source.taille = static_cast<uint64_t>(etat.st_size);
  source.modification = Nanosecondes(etat.st_mtim);
  source.changement = Nanosecondes(etat.st_ctim);
  return source;
}

bool ExtensionConvertible(std::string_view nom) {
  const size_t point = nom.rfind('.');
  if (point == std::string_view::npos || point == 0) return false;
  std::string extension(nom.substr(point + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) !=
         std::end(kExtensions);
}

void ArbreSource::Parcourir(int racine, const std::string& nom_racine, const IdentiteFichier& pages,
                            int taches, std::vector<std::string>* echecs) {
  // A directory to read: its name in its parent, open (and kept open, by
  // its subdirectories still to read, for their openat), and its identity as
  // the parent's listing found it.
  struct Tache {
    std::shared_ptr<Descripteur> parent;
    std::string nom;
    std::string chemin;
    Cle attendue;
  };
  // What one thread found; put together at the end.
  struct Trouves {
    std::vector<Fichier> fichiers;
    std::vector<std::pair<std::string, Noeud>> noeuds;
    std::vector<Cle> identites;
    std::vector<std::string> echecs;
  };
  std::mutex mutex;
  std::condition_variable change;
  std::vector<Tache> a_lire;              // under mutex; the last pushed is read first
  int actifs = 0;                         // threads reading a directory; under mutex
  std::unordered_set<Cle, HacheCle> vus;  // directories met; under mutex
  std::vector<Trouves> trouves(static_cast<size_t>(std::max(1, taches)));

  // Reads the directory of tache into t, and queues its subdirectories.
  const auto lire = [&](Tache tache, Trouves& t) {
    const auto echec = [&](const std::string& chemin, int erreur) {
      t.echecs.push_back(plateforme::Former(_("cannot read %s: %s"),
                                            {Cite(Joindre(nom_racine, chemin)), Raison(erreur)}));
    };
    struct stat etat;
    Descripteur fd(tache.parent == nullptr
                       ? ::fcntl(racine, F_DUPFD_CLOEXEC, 0)
                       : ::openat(tache.parent->Numero(), tache.nom.c_str(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valide()) {
      // Replaced by a link or a file since the listing: left out.
      if (tache.parent == nullptr || (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)) {
        echec(tache.chemin, errno);
      }
      return;
    }
    if (::fstat(fd.Numero(), &etat) != 0 ||
        (tache.parent != nullptr && !(Cle{etat.st_dev, etat.st_ino} == tache.attendue))) {
      return;
    }
    const int lecture = ::fcntl(fd.Numero(), F_DUPFD_CLOEXEC, 0);
    std::vector<std::string> noms;
    if (lecture < 0 || !Lister(lecture, &noms)) {
      echec(tache.chemin, errno);
      return;
    }
    auto ouvert = std::make_shared<Descripteur>(std::move(fd));
    std::vector<Tache> sous;
    for (const std::string& nom : noms) {
      if (::fstatat(ouvert->Numero(), nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since the listing: as if it had not been there.
        if (errno != ENOENT) echec(Joindre(tache.chemin, nom), errno);
        continue;
      }
      std::string chemin = Joindre(tache.chemin, nom);
      if (S_ISDIR(etat.st_mode)) {
        if (nom[0] == '.' || pages.Est(etat)) continue;
        sous.push_back({ouvert, nom, std::move(chemin), Cle{etat.st_dev, etat.st_ino}});
      } else if (S_ISREG(etat.st_mode)) {
        Fichier fichier;
        fichier.etat = EtatSource::De(etat);
        fichier.convertible = ExtensionConvertible(nom);
        fichier.sans_extension = nom.find('.', 1) == std::string::npos;
        fichier.chemin = std::move(chemin);
        t.identites.push_back({etat.st_dev, etat.st_ino});
        t.fichiers.push_back(std::move(fichier));
      } else if (S_ISLNK(etat.st_mode)) {
        std::string cible(static_cast<size_t>(etat.st_size > 0 ? etat.st_size : 255) + 1, '\0');
        const ssize_t lu = ::readlinkat(ouvert->Numero(), nom.c_str(), cible.data(), cible.size());
        if (lu < 0 || static_cast<size_t>(lu) >= cible.size()) continue;
        cible.resize(static_cast<size_t>(lu));
        Noeud lien;
        lien.genre = Genre::kLien;
        lien.cible = std::move(cible);
        t.noeuds.emplace_back(std::move(chemin), std::move(lien));
      }
      // Pipes, sockets and devices are no sources.
    }
    std::lock_guard<std::mutex> verrou(mutex);
    // Read in name order: the last pushed is read first.
    for (auto it = sous.rbegin(); it != sous.rend(); ++it) {
      // A directory met twice (a bind mount in the tree) is read once.
      if (!vus.insert(it->attendue).second) continue;
      t.noeuds.emplace_back(it->chemin, Noeud{});
      a_lire.push_back(std::move(*it));
    }
  };
  const auto travailler = [&](size_t tache) {
    Trouves& t = trouves[tache];
    std::unique_lock<std::mutex> verrou(mutex);
    for (;;) {
      change.wait(verrou, [&] { return !a_lire.empty() || actifs == 0; });
      if (a_lire.empty()) return;
      Tache suivante = std::move(a_lire.back());
      a_lire.pop_back();
      ++actifs;
      verrou.unlock();
      try {
        lire(std::move(suivante), t);
      } catch (const std::bad_alloc&) {
        verrou.lock();
        --actifs;
        change.notify_all();
        throw;
      }
      verrou.lock();
      --actifs;
      change.notify_all();
    }
  };

  struct stat etat;
  if (::fstat(racine, &etat) == 0) vus.insert({etat.st_dev, etat.st_ino});
  a_lire.push_back({nullptr, std::string(), std::string(), Cle{}});
  noeuds_[""] = Noeud{};
  std::vector<std::thread> fils;
  std::exception_ptr perdu;
  for (size_t i = 1; i < trouves.size(); ++i) {
    try {
      fils.emplace_back([&, i] {
        try {
          travailler(i);
        } catch (const std::bad_alloc&) {
          std::lock_guard<std::mutex> verrou(mutex);
          perdu = std::current_exception();
        }
      });
    } catch (const std::system_error&) {
      break;  // fewer readers
    }
  }
  try {
    travailler(0);
  } catch (const std::bad_alloc&) {
    std::lock_guard<std::mutex> verrou(mutex);
    perdu = std::current_exception();
  }
  for (std::thread& f : fils) f.join();
  if (perdu) std::rethrow_exception(perdu);

  for (Trouves& t : trouves) {
    for (Fichier& f : t.fichiers) fichiers_.push_back(std::move(f));
    for (auto& [chemin, noeud] : t.noeuds) noeuds_.emplace(std::move(chemin), std::move(noeud));
    identites_.insert(t.identites.begin(), t.identites.end());
    for (std::string& e : t.echecs) echecs->push_back(std::move(e));
  }
  // In the same order whatever the threads' share.
  std::sort(echecs->begin(), echecs->end());
  // By folder, then by name: the order of the index, and of the work, so
  // that the files of a directory are handed out together.
  std::sort(fichiers_.begin(), fichiers_.end(), [](const Fichier& a, const Fichier& b) {
    const std::string_view ra = RepertoireDe(a.chemin), rb = RepertoireDe(b.chemin);
    return ra != rb ? ra < rb : NomDe(a.chemin) < NomDe(b.chemin);
  });
  noeuds_.reserve(noeuds_.size() + fichiers_.size());
  for (uint32_t i = 0; i < fichiers_.size(); ++i) {
    Noeud noeud;
    noeud.genre = Genre::kFichier;
    noeud.fichier = i;
    noeuds_[fichiers_[i].chemin] = std::move(noeud);
  }
}

const ArbreSource::Noeud* ArbreSource::Trouver(const std::string& chemin) const {
  auto it = noeuds_.find(chemin);
  return it == noeuds_.end() ? nullptr : &it->second;
}

bool ArbreSource::EstUneSource(const struct stat& etat) const {
  return identites_.count(
             {static_cast<uint64_t>(etat.st_dev), static_cast<uint64_t>(etat.st_ino)}) > 0;
}
