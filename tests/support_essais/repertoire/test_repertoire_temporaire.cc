// The fixtures every test stands on: what the temporary directory leaves
// behind, and what it must never touch outside itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace {

namespace fs = std::filesystem;

// Only the permission bits: the mask drops the file type, so the result compares directly with an
// octal mode such as 0400.
mode_t Mode(const std::string& chemin) {
  struct stat etat;
  EXPECT_EQ(stat(chemin.c_str(), &etat), 0) << chemin;
  return etat.st_mode & 0777;
}

TEST(RepertoireTemporaire, ToutRetireSansToucherAuxCiblesDesLiens) {
  // Declared outside the inner block so that the link's target outlives `dossier` and can still be
  // examined.
  essai::RepertoireTemporaire dehors;
  const std::string cible = dehors / "cible";
  std::ofstream(cible) << "x";
  chmod(cible.c_str(), 0400);
  fs::path chemin;
  {
    essai::RepertoireTemporaire dossier;
    chemin = dossier.chemin();
    fs::create_symlink(cible, dossier / "lien");
    fs::create_symlink("/nulle/part", dossier / "lien_mort");
    fs::create_directory(dossier / "ferme");
    std::ofstream(dossier / "ferme/f") << "x";
    // Comes after `f` is written: with mode 0, an unprivileged process can no longer list or enter
    // the directory.
    chmod((dossier / "ferme").c_str(), 0);
    // Last, since without write permission no entry can be added or removed here.
    chmod(dossier.chemin().c_str(), 0500);
  }
  EXPECT_FALSE(fs::exists(chemin));
  // A chmod that followed `lien` would show up as a changed mode.
  EXPECT_EQ(Mode(cible), 0400u);
}

TEST(VariableTemporaire, RemetCeQuiEtaitLa) {
  unsetenv("ESSAI_VARIABLE");
  {
    essai::VariableTemporaire posee("ESSAI_VARIABLE", "a");
    EXPECT_STREQ(std::getenv("ESSAI_VARIABLE"), "a");
    {
      // Saves "a" and restores it on leaving the block; `posee` found nothing, so it ends by
      // unsetting.
      essai::VariableTemporaire retiree("ESSAI_VARIABLE", nullptr);
      EXPECT_EQ(std::getenv("ESSAI_VARIABLE"), nullptr);
    }
    EXPECT_STREQ(std::getenv("ESSAI_VARIABLE"), "a");
  }
  EXPECT_EQ(std::getenv("ESSAI_VARIABLE"), nullptr);
}

}  // namespace
