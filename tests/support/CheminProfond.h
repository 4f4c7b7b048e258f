// A file whose path without links is longer than any path the system
// opens (PATH_MAX), reached by a short path through two links: the system
// follows the short one, while the file's own place cannot be named. Made
// and removed through descriptors, as no path reaches that deep.
#ifndef TESTS_SUPPORT_CHEMIN_PROFOND_H_
#define TESTS_SUPPORT_CHEMIN_PROFOND_H_

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace essai {

// Under `racine`, a directory of the test's own: the link racine/l1 leads
// to p1/N1 (N1: eleven names of 200 bytes), which holds q/N2 (as long) and
// the link l2 to it; q/N2 holds the directory d, of mode `mode_repertoire`,
// and in it `nom`, a copy of `source` of mode 0755. So racine/l1/l2/d/nom
// names the copy, whose path without links is longer than PATH_MAX. The
// tree goes with the object. Not thread-safe.
class CheminProfond {
 public:
  CheminProfond(const std::filesystem::path& racine, const std::string& source,
                const std::string& nom, mode_t mode_repertoire)
      : racine_(open(racine.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (racine_ < 0) throw std::runtime_error("cannot open " + racine.string());
    const std::string segment(200, 'p');
    std::string suite;
    for (int i = 0; i < 11; ++i) suite += (i ? "/" : "") + segment;
    const int premiere = Descendre(racine_, "p1/" + suite);
    const int seconde = Descendre(premiere, "q/" + suite);
    if (mkdirat(seconde, "d", 0700) != 0 || fchmodat(seconde, "d", mode_repertoire, 0) != 0)
      throw std::runtime_error("cannot make d");
    const int d = openat(seconde, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    std::ifstream entree(source, std::ios::binary);
    const std::string octets((std::istreambuf_iterator<char>(entree)),
                             std::istreambuf_iterator<char>());
    const int copie = openat(d, nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
    const bool copiee =
        copie >= 0 && fchmod(copie, 0755) == 0 &&
        write(copie, octets.data(), octets.size()) == static_cast<ssize_t>(octets.size());
    if (copie >= 0) close(copie);
    if (d >= 0) close(d);
    const bool liee = symlinkat(("q/" + suite).c_str(), premiere, "l2") == 0 &&
                      symlinkat(("p1/" + suite).c_str(), racine_, "l1") == 0;
    close(seconde);
    close(premiere);
    if (octets.empty() || !copiee || !liee) throw std::runtime_error("cannot make the copy");
    court_ = (racine / "l1/l2/d" / nom).string();
    if ((racine / "p1" / suite / "q" / suite / "d" / nom).string().size() <= PATH_MAX) {
      throw std::logic_error("the path without links is not long enough");
    }
  }
  ~CheminProfond() {
    unlinkat(racine_, "l1", 0);
    Supprimer(racine_, "p1");
    close(racine_);
  }
  CheminProfond(const CheminProfond&) = delete;
  CheminProfond& operator=(const CheminProfond&) = delete;

  // The short path to the copy.
  const std::string& court() const { return court_; }

 private:
  // Makes each directory of `suite` (0700) from `depuis` down; returns the
  // last one, open.
  static int Descendre(int depuis, const std::string& suite) {
    int ici = depuis;
    for (size_t debut = 0; debut < suite.size();) {
      size_t fin = suite.find('/', debut);
      if (fin == std::string::npos) fin = suite.size();
      const std::string nom = suite.substr(debut, fin - debut);
      debut = fin + 1;
      if (mkdirat(ici, nom.c_str(), 0700) != 0 || fchmodat(ici, nom.c_str(), 0700, 0) != 0)
        throw std::runtime_error("cannot make a deep directory");
      const int suivant = openat(ici, nom.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (ici != depuis) close(ici);
      if (suivant < 0) throw std::runtime_error("cannot open a deep directory");
      ici = suivant;
    }
    return ici;
  }

  // Removes `nom` in `repertoire` and all it holds, by descriptors.
  static void Supprimer(int repertoire, const char* nom) {
    const int fd = openat(repertoire, nom, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      unlinkat(repertoire, nom, 0);
      return;
    }
    fchmod(fd, 0700);
    if (DIR* flux = fdopendir(fd)) {
      while (dirent* entree = readdir(flux)) {
        const std::string nom_entree = entree->d_name;
        if (nom_entree != "." && nom_entree != "..") Supprimer(fd, nom_entree.c_str());
      }
      closedir(flux);  // closes fd
    } else {
      close(fd);
    }
    unlinkat(repertoire, nom, AT_REMOVEDIR);
  }

  int racine_;
  std::string court_;
};

}  // namespace essai

#endif  // TESTS_SUPPORT_CHEMIN_PROFOND_H_
