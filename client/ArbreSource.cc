#include "client/ArbreSource.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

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
                            std::vector<std::string>* echecs) {
  std::unordered_set<Cle, HacheCle> vus;
  const auto echec = [&](const std::string& chemin, int erreur) {
    echecs->push_back(plateforme::Former(_("cannot read %s: %s"),
                                         {Cite(Joindre(nom_racine, chemin)), Raison(erreur)}));
  };
  // A directory being read, with its subdirectories still to come (their
  // names and identities as the listing found them). Each level holds its
  // directory open, so every step down is an openat from the level above.
  struct Niveau {
    Descripteur repertoire;
    std::string chemin;
    std::vector<std::pair<std::string, Cle>> sous;
    size_t suivant = 0;
  };
  std::vector<Niveau> pile;
  struct stat etat;
  noeuds_[""] = Noeud{};
  // Reads the directory open as fd (at chemin) and pushes its level.
  const auto lire = [&](Descripteur fd, std::string chemin) {
    const int lecture = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, 0);
    std::vector<std::string> noms;
    if (lecture < 0 || !Lister(lecture, &noms)) {
      echec(chemin, errno);
      return;
    }
    Niveau niveau;
    for (const std::string& nom : noms) {
      if (::fstatat(fd.Get(), nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0) {
        // Gone since the listing: as if it had not been there.
        if (errno != ENOENT) echec(Joindre(chemin, nom), errno);
        continue;
      }
      std::string sous = Joindre(chemin, nom);
      if (S_ISDIR(etat.st_mode)) {
        if (nom[0] == '.' || pages.Est(etat) || !vus.insert({etat.st_dev, etat.st_ino}).second) {
          continue;
        }
        noeuds_[sous] = Noeud{};
        niveau.sous.emplace_back(nom, Cle{etat.st_dev, etat.st_ino});
      } else if (S_ISREG(etat.st_mode)) {
        Fichier fichier;
        fichier.etat = EtatSource::De(etat);
        fichier.convertible = ExtensionConvertible(nom);
        fichier.sans_extension = nom.find('.', 1) == std::string::npos;
        fichier.chemin = std::move(sous);
        identites_.insert({etat.st_dev, etat.st_ino});
        fichiers_.push_back(std::move(fichier));
      } else if (S_ISLNK(etat.st_mode)) {
        std::string cible(static_cast<size_t>(etat.st_size > 0 ? etat.st_size : 255) + 1, '\0');
        const ssize_t lu = ::readlinkat(fd.Get(), nom.c_str(), cible.data(), cible.size());
        if (lu < 0 || static_cast<size_t>(lu) >= cible.size()) continue;
        cible.resize(static_cast<size_t>(lu));
        Noeud lien;
        lien.genre = Genre::kLien;
        lien.cible = std::move(cible);
        noeuds_[sous] = std::move(lien);
      }
      // Pipes, sockets and devices are no sources.
    }
    niveau.repertoire = std::move(fd);
    niveau.chemin = std::move(chemin);
    pile.push_back(std::move(niveau));
  };
  Descripteur haut(::fcntl(racine, F_DUPFD_CLOEXEC, 0));
  if (!haut.Valide() || ::fstat(haut.Get(), &etat) != 0) {
    echec("", errno);
    return;
  }
  vus.insert({etat.st_dev, etat.st_ino});
  lire(std::move(haut), std::string());
  while (!pile.empty()) {
    Niveau& niveau = pile.back();
    if (niveau.suivant == niveau.sous.size()) {
      pile.pop_back();
      continue;
    }
    const auto& [nom, attendue] = niveau.sous[niveau.suivant++];
    std::string chemin = Joindre(niveau.chemin, nom);
    Descripteur fd(::openat(niveau.repertoire.Get(), nom.c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valide()) {
      // Replaced by a link or a file since the listing: left out.
      if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR) echec(chemin, errno);
      continue;
    }
    if (::fstat(fd.Get(), &etat) != 0 || !(Cle{etat.st_dev, etat.st_ino} == attendue)) {
      continue;
    }
    lire(std::move(fd), std::move(chemin));
  }
  // By folder, then by name: the order of the index, and of the work, so
  // that the files of a directory are handed out together.
  std::sort(fichiers_.begin(), fichiers_.end(), [](const Fichier& a, const Fichier& b) {
    const std::string_view ra = RepertoireDe(a.chemin), rb = RepertoireDe(b.chemin);
    return ra != rb ? ra < rb : NomDe(a.chemin) < NomDe(b.chemin);
  });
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
