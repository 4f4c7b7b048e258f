// Registry files that someone else could have changed are neither read nor
// written, each refusal told in one sentence naming the file, what is wrong
// and the command that mends it; and the registry is never created through
// a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "plateforme/affichage.h"
#include "plateforme/confiance.h"
#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/Groupes.h"
#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace {

namespace fs = std::filesystem;

// The user tests hand files to when they need another owner.
constexpr uid_t kAutre = 65534;  // nobody

std::string LireOctets(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Refus() {
  char texte[2048];
  return RaisonDernierRefusA(texte, sizeof texte) > 0 ? texte : "";
}

// A registry holding HKCR\CLSID with a value, made through a store of its
// own that is gone afterwards: the registry calls then open the file anew,
// as a later process would.
void Remplir(const std::string& fichier) {
  auto magasin = plateforme::CreerMagasinSqlite(fichier);
  plateforme::IdCle cle = 0;
  bool creee = false;
  ASSERT_EQ(magasin->Creer(plateforme::kIdRacine, {"CLSID"}, &cle, &creee), ERROR_SUCCESS);
  ASSERT_EQ(magasin->EcrireValeur(cle, "", REG_SZ, "avant"), ERROR_SUCCESS);
}

LONG Ecrire(const char* cle) {
  HKEY h = nullptr;
  LONG code =
      RegCreateKeyExA(HKEY_CLASSES_ROOT, cle, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
  if (h) RegCloseKey(h);
  return code;
}

LONG Ouvrir(const char* cle) {
  HKEY h = nullptr;
  LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, cle, 0, KEY_READ, &h);
  if (h) RegCloseKey(h);
  return code;
}

// The group a state gives a file, when it gives one.
enum class Groupe {
  kAucun,
  kDAutres,  // a group of others
  kPrive,    // the user's private group
};

// One registry file put in a state, and what the registry makes of it.
struct Cas {
  const char* quoi;
  bool root;  // the state needs root (a file given to another user)
  // Prepares the registry at `fichier` (made and filled) inside `dossier`.
  std::function<void(const fs::path& dossier, const std::string& fichier)> preparer;
  const char* fichier;  // the registry file made, under the temporary directory
  const char* nom;      // PLATEFORME_REGISTRE under it; nullptr: `fichier`
  bool refuse;
  const char* mot;    // in the sentence, with the path of `nomme` after it
  const char* nomme;  // what the mending command names, under the temporary directory
  Groupe groupe = Groupe::kAucun;
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.quoi; }

class RegistreDeConfiance : public ::testing::TestWithParam<Cas> {};

TEST_P(RegistreDeConfiance, RefuseOuUtiliseSelonSonEtat) {
  const Cas& c = GetParam();
  if (c.root && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  if (c.groupe == Groupe::kDAutres && !essai::GroupeDAutres()) {
    GTEST_SKIP() << "the test user has no group but its private one";
  }
  if (c.groupe == Groupe::kPrive && !essai::GroupePrive()) {
    GTEST_SKIP() << "the test user's primary group is not its own";
  }
  essai::RepertoireTemporaire temp;
  const std::string fichier = temp / c.fichier;
  const std::string nom = c.nom ? temp / c.nom : fichier;
  essai::CreerDossiers(fs::path(fichier).parent_path());
  essai::CreerDossiers(fs::path(nom).parent_path());
  Remplir(fichier);
  c.preparer(temp.chemin(), fichier);
  essai::VariableTemporaire registre("PLATEFORME_REGISTRE", nom.c_str());
  const std::string avant = LireOctets(fichier);
  OublierDernierRefus();

  if (!c.refuse) {
    EXPECT_EQ(Ouvrir("CLSID"), ERROR_SUCCESS);
    EXPECT_EQ(Ecrire("CLSID\\nouvelle"), ERROR_SUCCESS);
    EXPECT_EQ(Refus(), "");
    return;
  }
  EXPECT_EQ(Ouvrir("CLSID"), ERROR_UNTRUSTED_MOUNT_POINT);
  const std::string refus = Refus();
  EXPECT_EQ(Ecrire("CLSID\\nouvelle"), ERROR_UNTRUSTED_MOUNT_POINT);
  EXPECT_EQ(LireOctets(fichier), avant) << "a refused registry was written";
  EXPECT_NE(refus.find("registry '" + nom + "'"), std::string::npos) << refus;
  EXPECT_NE(refus.find(std::string(c.mot) + " '" + (temp / c.nomme) + "'"), std::string::npos)
      << refus;
  EXPECT_EQ(refus.find('\n'), std::string::npos) << refus;
}

void Mode(const fs::path& chemin, mode_t mode) { ASSERT_EQ(chmod(chemin.c_str(), mode), 0); }
void Proprietaire(const fs::path& chemin, uid_t uid) {
  ASSERT_EQ(lchown(chemin.c_str(), uid, static_cast<gid_t>(-1)), 0);
}
// Gives `chemin` the group `gid` and the mode `mode`, in that order.
void GroupeEtMode(const fs::path& chemin, std::optional<gid_t> gid, mode_t mode) {
  ASSERT_TRUE(gid);
  ASSERT_EQ(chown(chemin.c_str(), static_cast<uid_t>(-1), *gid), 0);
  Mode(chemin, mode);
}

INSTANTIATE_TEST_SUITE_P(
    Etats, RegistreDeConfiance,
    ::testing::Values(Cas{"the user's own, 0600", false, [](const fs::path&, const std::string&) {},
                          "r.sqlite", nullptr, false, "", ""},
                      Cas{"writable by others", false,
                          [](const fs::path&, const std::string& f) { Mode(f, 0602); }, "r.sqlite",
                          nullptr, true, "chmod go-w", "r.sqlite"},
                      Cas{"writable by a group of others", false,
                          [](const fs::path&, const std::string& f) {
                            GroupeEtMode(f, essai::GroupeDAutres(), 0620);
                          },
                          "r.sqlite", nullptr, true, "chmod go-w", "r.sqlite", Groupe::kDAutres},
                      Cas{"writable by the user's private group", false,
                          [](const fs::path&, const std::string& f) {
                            GroupeEtMode(f, essai::GroupePrive(), 0620);
                          },
                          "r.sqlite", nullptr, false, "", "", Groupe::kPrive},
                      Cas{"owned by another user", true,
                          [](const fs::path&, const std::string& f) { Proprietaire(f, kAutre); },
                          "r.sqlite", nullptr, true, "chown root", "r.sqlite"},
                      Cas{"in a directory a group of others can write", false,
                          [](const fs::path& d, const std::string&) {
                            GroupeEtMode(d / "d", essai::GroupeDAutres(), 0770);
                          },
                          "d/r.sqlite", nullptr, true, "chmod go-w", "d", Groupe::kDAutres},
                      Cas{"in a directory of the user's private group", false,
                          [](const fs::path& d, const std::string&) {
                            GroupeEtMode(d / "d", essai::GroupePrive(), 0770);
                          },
                          "d/r.sqlite", nullptr, false, "", "", Groupe::kPrive},
                      Cas{"in a directory anyone can write", false,
                          [](const fs::path& d, const std::string&) { Mode(d / "d", 0777); },
                          "d/r.sqlite", nullptr, true, "chmod go-w", "d"},
                      Cas{"two levels under a directory anyone can write", false,
                          [](const fs::path& d, const std::string&) { Mode(d / "d", 0777); },
                          "d/e/r.sqlite", nullptr, true, "chmod go-w", "d"},
                      Cas{"the user's own in a sticky directory anyone can write", false,
                          [](const fs::path& d, const std::string&) { Mode(d / "d", 01777); },
                          "d/r.sqlite", nullptr, true, "lies in", "d"},
                      Cas{"the user's own under a sticky directory anyone can write", false,
                          [](const fs::path& d, const std::string&) { Mode(d / "d", 01777); },
                          "d/e/r.sqlite", nullptr, false, "", ""},
                      Cas{"in a directory of another user", true,
                          [](const fs::path& d, const std::string&) {
                            Proprietaire(d / "d", kAutre);
                          },
                          "d/r.sqlite", nullptr, true, "chown root", "d"},
                      Cas{"through a link of the user's own in a sticky directory", false,
                          [](const fs::path& d, const std::string&) {
                            Mode(d / "d", 01777);
                            fs::create_symlink(d / "prive/r.sqlite", d / "d/lien");
                          },
                          "prive/r.sqlite", "d/lien", false, "", ""},
                      Cas{"through another user's link in a sticky directory", true,
                          [](const fs::path& d, const std::string&) {
                            Mode(d / "d", 01777);
                            fs::create_symlink(d / "prive/r.sqlite", d / "d/lien");
                            Proprietaire(d / "d/lien", kAutre);
                          },
                          "prive/r.sqlite", "d/lien", true, "symbolic link", "d/lien"}),
    [](const ::testing::TestParamInfo<Cas>& info) { return "Cas" + std::to_string(info.index); });

// A registry to be made where a link that leads nowhere stands, at the
// file's place or at a directory's: the write is refused, nothing appears
// where the link leads, and a read still sees an empty registry.
TEST(RegistreCreation, JamaisParUnLienQuiNeMeneNullePart) {
  struct {
    const char* nom;     // PLATEFORME_REGISTRE, under the temporary directory
    const char* cible;   // where the link "lien" leads, under it too
    const char* absent;  // what must not appear
  } cas[] = {
      {"lien", "prive/r.sqlite", "prive/r.sqlite"},
      {"lien/sous/r.sqlite", "prive/absent", "prive/absent"},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    essai::RepertoireTemporaire temp;
    essai::CreerDossiers(temp / "prive");
    fs::create_symlink(temp / c.cible, temp / "lien");
    const std::string nom = temp / c.nom;
    essai::VariableTemporaire registre("PLATEFORME_REGISTRE", nom.c_str());
    OublierDernierRefus();
    EXPECT_EQ(Ecrire("CLSID"), ERROR_UNTRUSTED_MOUNT_POINT);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp / c.absent)));
    EXPECT_TRUE(fs::is_empty(temp / "prive"));
    const std::string refus = Refus();
    EXPECT_NE(refus.find("rm '" + (temp / "lien") + "'"), std::string::npos) << refus;
    EXPECT_EQ(Ouvrir("CLSID"), ERROR_FILE_NOT_FOUND);
  }
}

// A registry made in a directory others can write is refused before
// anything is made there; under a sticky one it is made, the user's own, in
// a directory of its own.
TEST(RegistreCreation, DansUnRepertoireOuvertAuxAutresSeulementAvecLeBitSticky) {
  for (mode_t mode : {0777, 0757, 01777}) {
    SCOPED_TRACE(mode);
    essai::RepertoireTemporaire temp;
    essai::CreerDossiers(temp / "d");
    Mode(temp / "d", mode);
    const std::string fichier = temp / "d/sous/r.sqlite";
    essai::VariableTemporaire registre("PLATEFORME_REGISTRE", fichier.c_str());
    if (mode & S_ISVTX) {
      EXPECT_EQ(Ecrire("CLSID"), ERROR_SUCCESS);
      struct stat etat;
      ASSERT_EQ(stat(fichier.c_str(), &etat), 0);
      EXPECT_EQ(etat.st_uid, geteuid());
      EXPECT_EQ(etat.st_mode & 0777, 0600u);
    } else {
      EXPECT_EQ(Ecrire("CLSID"), ERROR_UNTRUSTED_MOUNT_POINT);
      EXPECT_TRUE(fs::is_empty(temp / "d"));
      EXPECT_NE(Refus().find("chmod go-w '" + (temp / "d") + "'"), std::string::npos) << Refus();
    }
  }
}

// SQLite reads a journal or a log beside the registry at every
// transaction: a registry directly in a directory others can write, sticky
// or not, is neither made nor used there, the sentence telling how to
// make one of its own.
TEST(RegistreCreation, JamaisDirectementDansUnRepertoireQueDAutresPeuventEcrire) {
  essai::RepertoireTemporaire temp;
  essai::CreerDossiers(temp / "d");
  Mode(temp / "d", 01777);
  const std::string fichier = temp / "d/r.sqlite";
  essai::VariableTemporaire registre("PLATEFORME_REGISTRE", fichier.c_str());
  OublierDernierRefus();
  EXPECT_EQ(Ecrire("CLSID"), ERROR_UNTRUSTED_MOUNT_POINT);
  EXPECT_TRUE(fs::is_empty(temp / "d"));
  const std::string refus = Refus();
  EXPECT_NE(refus.find("lies in '" + (temp / "d") + "'"), std::string::npos) << refus;
  EXPECT_NE(refus.find("mkdir -m 700"), std::string::npos) << refus;
  // Nothing there to read: an empty registry.
  EXPECT_EQ(Ouvrir("CLSID"), ERROR_FILE_NOT_FOUND);
}

// Outside text as the tools print it: controls written out, the rest kept.
TEST(TexteAffichable, LesControlesSontEcritsEnClair) {
  struct {
    std::string texte, affiche;
  } cas[] = {
      {"/tmp/a b/\\c", "/tmp/a b/\\c"},
      {"l\xC3\xA9t\xC3\xA9", "l\xC3\xA9t\xC3\xA9"},
      {"a\nb\rc\td", "a\\nb\\rc\\td"},
      {"\x1b[31mrouge", "\\x1b[31mrouge"},
      {std::string("n\0l", 3), "n\\x00l"},
      {"\x7f\x01", "\\x7f\\x01"},
      {"\xC2\x9B"
       "2J",
       "\\xc2\\x9b2J"},
      {"\xC2\xA0", "\xC2\xA0"},
  };
  for (const auto& c : cas) EXPECT_EQ(plateforme::TexteAffichable(c.texte), c.affiche);
}

}  // namespace
