// The rules for every ordinary user, in a user and mount namespace of the
// test's own (unshare -Urm), where the registry tool reads a password
// database of the test's: its entry for the test user gives a home in the
// temporary directory, below a directory anyone can write. In such a
// namespace whatever belongs to users outside it (the overflow uid) is
// never trusted, "/" included for a user who is not root.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"

namespace {

namespace fs = std::filesystem;
using essai::PourLeShell;

std::string Lire(const fs::path& chemin) {
  std::ifstream flux(chemin);
  std::stringstream texte;
  texte << flux.rdbuf();
  return texte.str();
}

void Dossier(const fs::path& chemin, mode_t mode) {
  fs::create_directory(chemin);
  ASSERT_EQ(chmod(chemin.c_str(), mode), 0);
}

// A registry holding HKCR\CLSID, made before the namespace exists.
void Remplir(const std::string& fichier) {
  auto magasin = plateforme::CreerMagasinSqlite(fichier);
  plateforme::IdCle cle = 0;
  bool creee = false;
  ASSERT_EQ(magasin->Creer(plateforme::kIdRacine, {"CLSID"}, &cle, &creee), ERROR_SUCCESS);
}

struct Sortie {
  int code;
  std::string normale, erreurs;
};

class Foyer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("unshare -Urm true 2>/dev/null") != 0) {
      GTEST_SKIP() << "no user namespace can be made here (unshare -Urm)";
    }
    Dossier(ouvert_, 0700);
    Dossier(maison_, 0700);
    Dossier(ouvert_ / "ailleurs", 0700);
    Remplir(maison_ / "r.sqlite");
    Remplir(ouvert_ / "ailleurs/r.sqlite");
    ASSERT_EQ(chmod(ouvert_.c_str(), 0777), 0);
    // The system's database, the test user's home changed (or added).
    std::ifstream systeme("/etc/passwd");
    std::ostringstream copie;
    bool vu = false;
    for (std::string ligne; std::getline(systeme, ligne);) {
      std::istringstream champs(ligne);
      std::string champ[7];
      for (auto& c : champ) std::getline(champs, c, ':');
      if (champ[2] == std::to_string(geteuid())) {
        champ[5] = maison_.string();
        vu = true;
        ligne = champ[0];
        for (int i = 1; i < 7; ++i) ligne += ":" + champ[i];
      }
      copie << ligne << '\n';
    }
    if (!vu)
      copie << "essai:x:" << geteuid() << ':' << getegid() << "::" << maison_.string()
            << ":/bin/sh\n";
    std::ofstream(temp_ / "passwd") << copie.str();
  }

  // `registre exporter` in the namespace, on the registry `fichier`.
  Sortie Exporter(const fs::path& fichier) {
    const std::string script = "mount --bind " + PourLeShell(temp_ / "passwd") +
                               " /etc/passwd && PLATEFORME_REGISTRE=" + PourLeShell(fichier) +
                               " exec " + PourLeShell(REGISTRE) + " exporter >" +
                               PourLeShell(temp_ / "sortie") + " 2>" +
                               PourLeShell(temp_ / "erreurs");
    const int etat = std::system(("unshare -Urm sh -c " + PourLeShell(script)).c_str());
    EXPECT_TRUE(WIFEXITED(etat)) << etat;
    return {WEXITSTATUS(etat), Lire(temp_ / "sortie"), Lire(temp_ / "erreurs")};
  }

  essai::RepertoireTemporaire temp_;
  const fs::path ouvert_ = temp_.chemin() / "ouvert";
  const fs::path maison_ = ouvert_ / "maison";
};

// Under the home, the directories above it are not judged: here one that
// anyone can write, and for a user other than root "/" itself, which
// belongs to someone outside the namespace. Beside the home they are.
TEST_F(Foyer, SousLeFoyerLesRepertoiresAuDessusNeSontPasJuges) {
  Sortie s = Exporter(maison_ / "r.sqlite");
  EXPECT_EQ(s.code, 0) << s.erreurs;
  EXPECT_NE(s.normale.find("[HKEY_CLASSES_ROOT\\CLSID]"), std::string::npos) << s.normale;
  const fs::path ailleurs = ouvert_ / "ailleurs/r.sqlite";
  s = Exporter(ailleurs);
  EXPECT_EQ(s.code, 1) << s.normale;
  EXPECT_NE(s.erreurs.find("registry '" + ailleurs.string() + "'"), std::string::npos) << s.erreurs;
}

// A directory of someone outside the namespace is never trusted; the
// sentence says so and names a place that would do, the home. (For a user
// other than root, "/" is such a directory.)
TEST_F(Foyer, UnProprietaireHorsDeLEspaceNEstJamaisDeConfiance) {
  fs::path fichier = temp_ / "r.sqlite";
  if (geteuid() == 0) {
    Dossier(temp_ / "etranger", 0755);
    ASSERT_EQ(chown((temp_ / "etranger").c_str(), 12345, 12345), 0);  // unmapped in there
    fichier = temp_ / "etranger/r.sqlite";
  }
  Sortie s = Exporter(fichier);
  EXPECT_EQ(s.code, 1) << s.normale;
  EXPECT_NE(s.erreurs.find("belongs to someone outside this user namespace"), std::string::npos)
      << s.erreurs;
  EXPECT_NE(s.erreurs.find("under your home, '" + maison_.string() + "'"), std::string::npos)
      << s.erreurs;
  EXPECT_EQ(s.erreurs.find("chown"), std::string::npos) << s.erreurs;
}

}  // namespace
