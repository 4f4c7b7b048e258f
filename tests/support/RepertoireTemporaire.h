// Test fixtures for the real system: a scoped temporary directory, and a
// registry of the test's own inside one, so that no test reaches the user's
// registry.
#ifndef TESTS_SUPPORT_REPERTOIRE_TEMPORAIRE_H_
#define TESTS_SUPPORT_REPERTOIRE_TEMPORAIRE_H_

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/VariableTemporaire.h"

namespace essai {

// A fresh directory (0700) under $TMPDIR (or /tmp), or under `base`,
// removed with everything in it when the object ends. Owned by the test
// that makes it; not thread-safe.
class RepertoireTemporaire {
 public:
  RepertoireTemporaire() : RepertoireTemporaire(ParDefaut()) {}
  explicit RepertoireTemporaire(const std::string& base) {
    std::string modele = base + "/quelvar-essai-XXXXXX";
    if (mkdtemp(modele.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    chemin_ = modele;
  }
  ~RepertoireTemporaire() {
    namespace fs = std::filesystem;
    // Give back write rights a test may have taken away, so removal works.
    // Links are not followed (what they point at is not ours to change),
    // and one entry that cannot be changed does not stop the walk.
    std::error_code ignoree;
    fs::permissions(chemin_, fs::perms::owner_all, fs::perm_options::add, ignoree);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(chemin_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_symlink(ignoree)) continue;
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignoree);
    }
    fs::remove_all(chemin_, ignoree);
  }
  RepertoireTemporaire(const RepertoireTemporaire&) = delete;
  RepertoireTemporaire& operator=(const RepertoireTemporaire&) = delete;

  const std::filesystem::path& chemin() const { return chemin_; }
  std::string operator/(const std::string& nom) const { return (chemin_ / nom).string(); }

 private:
  static std::string ParDefaut() {
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
  }

  std::filesystem::path chemin_;
};

// Makes the directory `chemin` and those above it that are missing, each
// of mode `mode` whatever the umask: the checks of trust judge every
// directory on a path, and a test gives them the modes it means. Throws
// when one cannot be made.
inline void CreerDossiers(const std::filesystem::path& chemin,
                          std::filesystem::perms mode = std::filesystem::perms::owner_all) {
  namespace fs = std::filesystem;
  fs::path ici;
  for (const fs::path& nom : chemin) {
    ici /= nom;
    if (fs::create_directory(ici)) fs::permissions(ici, mode);
  }
}

// Points PLATEFORME_REGISTRE at a registry file in a temporary directory of
// its own for the object's lifetime, then restores the previous setting.
// REQUIRES: no other thread reads the environment meanwhile.
class RegistreTemporaire {
 public:
  RegistreTemporaire()
      : fichier_(repertoire_ / "registre.sqlite"),
        variable_("PLATEFORME_REGISTRE", fichier_.c_str()) {}
  RegistreTemporaire(const RegistreTemporaire&) = delete;
  RegistreTemporaire& operator=(const RegistreTemporaire&) = delete;

  // The registry file (it exists only once something was written).
  const std::string& fichier() const { return fichier_; }
  const RepertoireTemporaire& repertoire() const { return repertoire_; }

 private:
  RepertoireTemporaire repertoire_;
  std::string fichier_;
  VariableTemporaire variable_;
};

}  // namespace essai

#endif  // TESTS_SUPPORT_REPERTOIRE_TEMPORAIRE_H_
