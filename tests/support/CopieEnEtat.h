// A copy of a file in a directory of its own, both given the modes and
// owners a test asks for: the states in which a registry or a server may
// or may not be trusted.
#ifndef TESTS_SUPPORT_COPIE_EN_ETAT_H_
#define TESTS_SUPPORT_COPIE_EN_ETAT_H_

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace essai {

// What the copy and its directory are given; an owner of 0 leaves the
// test's own user (another owner needs root), a group of -1 the group they
// were made with (another one must be the process's, or root's to give).
struct EtatCopie {
  mode_t mode_fichier = 0755;
  mode_t mode_repertoire = 0755;
  uid_t proprietaire_fichier = 0;
  uid_t proprietaire_repertoire = 0;
  gid_t groupe = static_cast<gid_t>(-1);
};

// Copies `source` to `dossier`/copies/`nom` in the state `etat`, and
// returns the copy's path. Throws when a step fails.
inline std::string CopierEnEtat(const std::string& source, const std::filesystem::path& dossier,
                                const std::string& nom, const EtatCopie& etat) {
  const std::filesystem::path repertoire = dossier / "copies";
  const std::string copie = (repertoire / nom).string();
  std::filesystem::create_directory(repertoire);
  std::filesystem::copy_file(source, copie);
  const uid_t meme = static_cast<uid_t>(-1);
  // The group first: chown clears the set-ID bits, and the modes last.
  bool fait = chown(copie.c_str(), meme, etat.groupe) == 0 &&
              chown(repertoire.c_str(), meme, etat.groupe) == 0 &&
              (etat.proprietaire_fichier == 0 ||
               chown(copie.c_str(), etat.proprietaire_fichier, etat.groupe) == 0) &&
              (etat.proprietaire_repertoire == 0 ||
               chown(repertoire.c_str(), etat.proprietaire_repertoire, etat.groupe) == 0) &&
              chmod(copie.c_str(), etat.mode_fichier) == 0 &&
              chmod(repertoire.c_str(), etat.mode_repertoire) == 0;
  if (!fait) throw std::runtime_error("cannot give " + copie + " its state");
  return copie;
}

}  // namespace essai

#endif  // TESTS_SUPPORT_COPIE_EN_ETAT_H_
