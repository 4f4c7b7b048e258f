// The registry file under abuse, with the real programs: many registration
// hosts and converters at once, registration hosts killed at random moments,
// and files made read-only, truncated or replaced by something else.
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stress/support/Pages.h"
#include "stress/support/Processus.h"
#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace {

using stress::Binaire;

// SQLite's own check of the file: "ok" when every page and index is sound.
// Opened for writing, as SQLite needs to roll back a journal left behind.
std::string Integrite(const std::string& fichier) {
  sqlite3* db = nullptr;
  std::string resultat = "cannot open";
  if (sqlite3_open_v2(fichier.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* requete = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &requete, nullptr) == SQLITE_OK &&
        sqlite3_step(requete) == SQLITE_ROW) {
      resultat = reinterpret_cast<const char*>(sqlite3_column_text(requete, 0));
    } else {
      resultat = sqlite3_errmsg(db);
    }
    sqlite3_finalize(requete);
  }
  sqlite3_close(db);
  return resultat;
}

class PannesRegistre : public ::testing::Test {
 protected:
  stress::Issue Enregistrer(bool desenregistrer = false) {
    std::vector<std::string> argv = {Binaire("enregistreur")};
    if (desenregistrer) argv.push_back("-u");
    argv.push_back(Binaire("Oustrane.so"));
    return stress::Executer(argv);
  }

  std::string Source() {
    std::string chemin = registre_.repertoire() / "source.cpp";
    if (!std::filesystem::exists(chemin)) stress::Ecrire(chemin, texte_);
    return chemin;
  }
  std::string Page(int n) {
    return registre_.repertoire() / ("page" + std::to_string(n) + ".html");
  }
  bool PageJuste(int n) {
    return stress::TexteDuCorps(stress::Lire(Page(n))) == stress::SourceLue(texte_);
  }

  stress::Issue Convertir(int n) {
    return stress::Executer({Binaire("quelvar"), Source(), Page(n)});
  }

  // Many hosts registering and converters converting, all at once.
  void Foule(int hotes, int convertisseurs) {
    std::vector<std::unique_ptr<stress::Processus>> enregistreurs;
    std::vector<std::unique_ptr<stress::Processus>> quelvars;
    for (int i = 0; i < std::max(hotes, convertisseurs); ++i) {
      if (i < hotes) {
        enregistreurs.push_back(std::make_unique<stress::Processus>(
            std::vector<std::string>{Binaire("enregistreur"), Binaire("Oustrane.so")}));
      }
      if (i < convertisseurs) {
        quelvars.push_back(std::make_unique<stress::Processus>(
            std::vector<std::string>{Binaire("quelvar"), Source(), Page(i)}));
      }
    }
    for (auto& p : enregistreurs) {
      stress::Issue issue = p->Attendre();
      EXPECT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
    }
    for (size_t i = 0; i < quelvars.size(); ++i) {
      stress::Issue issue = quelvars[i]->Attendre();
      EXPECT_EQ(issue.code, 0) << issue.erreurs;
      EXPECT_TRUE(PageJuste(static_cast<int>(i))) << "page " << i;
    }
  }

  // Starts registration hosts (and unregistration ones, one in three) and
  // kills each at a random moment of its work; after every kill the
  // registry must be sound, and registering and converting must work.
  void Tuer(int fois) {
    ASSERT_EQ(Enregistrer().code, 0);
    // How long one registration takes, to aim the kills inside it.
    auto debut = std::chrono::steady_clock::now();
    ASSERT_EQ(Enregistrer().code, 0);
    auto duree = std::chrono::steady_clock::now() - debut;
    std::mt19937 alea(12345);
    int tues = 0;
    for (int i = 0; i < fois; ++i) {
      std::vector<std::string> argv = {Binaire("enregistreur")};
      if (i % 3 == 2) argv.push_back("-u");
      argv.push_back(Binaire("Oustrane.so"));
      stress::Processus hote(argv);
      // A random moment, spun rather than slept to hit any point of a call.
      auto moment = std::chrono::steady_clock::now() +
                    duree * (std::uniform_real_distribution<double>(0, 1.3)(alea));
      while (std::chrono::steady_clock::now() < moment) {
      }
      hote.Signaler(SIGKILL);
      stress::Issue issue = hote.Attendre();
      if (issue.signal == SIGKILL) ++tues;
      // The next user, a reader, finds the journal of a call cut short and
      // must cope; SQLite's own check follows.
      stress::Issue exporte = stress::Executer({Binaire("registre"), "exporter"});
      ASSERT_EQ(exporte.code, 0) << "after kill " << i << ": " << exporte.erreurs;
      ASSERT_EQ(Integrite(registre_.fichier()), "ok") << "after kill " << i;
      if (i % 4 == 3 || i == fois - 1) {
        stress::Issue issue = Enregistrer();
        ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
        issue = Convertir(0);
        ASSERT_EQ(issue.code, 0) << issue.erreurs;
        ASSERT_TRUE(PageJuste(0));
      }
    }
    std::printf("%d registration hosts started, %d killed mid-way, registry sound every time\n",
                fois, tues);
  }

  essai::RegistreTemporaire registre_;
  std::string texte_ = stress::SourceCpp(4000, 3);
};

TEST_F(PannesRegistre, HotesEtConvertisseursSimultanesReussissent) {
  ASSERT_EQ(Enregistrer().code, 0);
  Foule(8, 8);
}

TEST_F(PannesRegistre, HotesEtConvertisseursSimultanesReussissentLongue) {
  if (!stress::LonguesDemandees()) GTEST_SKIP() << "set QUELVAR_LONGUE=1 for the long runs";
  ASSERT_EQ(Enregistrer().code, 0);
  for (int tour = 0; tour < 20 && !HasFailure(); ++tour) Foule(24, 24);
}

TEST_F(PannesRegistre, HotesTuesLaissentUnRegistreUtilisable) {
  Tuer(stress::SousSanitiseur() ? 8 : 16);
}

TEST_F(PannesRegistre, HotesTuesLaissentUnRegistreUtilisableLongue) {
  if (!stress::LonguesDemandees()) GTEST_SKIP() << "set QUELVAR_LONGUE=1 for the long runs";
  Tuer(1000);
}

// What a damaged or foreign file must get: every program says it failed, and
// not one byte of the file changes.
TEST_F(PannesRegistre, FichierAbimeRefuseSansEtreEcrase) {
  ASSERT_EQ(Enregistrer().code, 0);
  const std::string sain = stress::Lire(registre_.fichier());
  ASSERT_GT(sain.size(), 4096u);
  std::string aleatoire(8192, '\0');
  std::mt19937 alea(99);
  for (char& c : aleatoire) c = static_cast<char>(alea());
  const std::string etranger = registre_.repertoire() / "etranger.sqlite";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(etranger.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(1);", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  const struct {
    const char* nom;
    std::string octets;
  } cas[] = {
      {"truncated mid-page", sain.substr(0, 3000)},
      {"truncated to its first page", sain.substr(0, 4096)},
      {"random bytes", aleatoire},
      {"a text file", "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\CLSID]\r\n"},
      {"another program's database", stress::Lire(etranger)},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    stress::Ecrire(registre_.fichier(), c.octets);
    stress::Issue enregistre = Enregistrer();
    EXPECT_EQ(enregistre.code, 1) << enregistre.sortie << enregistre.erreurs;
    EXPECT_NE(enregistre.erreurs.find("Oustrane.so"), std::string::npos) << enregistre.erreurs;
    stress::Issue converti = Convertir(0);
    EXPECT_EQ(converti.code, 1);
    EXPECT_EQ(converti.erreurs.rfind("quelvar: ", 0), 0u) << converti.erreurs;
    stress::Issue exporte = stress::Executer({Binaire("registre"), "exporter"});
    EXPECT_NE(exporte.code, 0);
    EXPECT_FALSE(exporte.erreurs.empty());
    EXPECT_TRUE(stress::Lire(registre_.fichier()) == c.octets) << "the file was written to";
  }
}

// A REGEDIT4 text of `cles` keys under HKEY_CLASSES_ROOT\Import, each with
// a value, and how many of them a registry export holds.
std::string TexteImport(int cles) {
  std::string texte = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Import]\n\n";
  for (int i = 1; i < cles; ++i) {
    texte += "[HKEY_CLASSES_ROOT\\Import\\K" + std::to_string(i) + "]\n@=\"v" + std::to_string(i) +
             "\"\n\n";
  }
  return texte;
}
int ClesImportees(const std::string& export_reg) {
  int n = 0;
  for (size_t i = export_reg.find("[HKEY_CLASSES_ROOT\\Import"); i != std::string::npos;
       i = export_reg.find("[HKEY_CLASSES_ROOT\\Import", i + 1)) {
    ++n;
  }
  return n;
}

// An import killed with SIGKILL at a random moment leaves the registry as
// it was before or as it is after, never part of the file: each kill on a
// fresh registry, then the keys counted by a fresh process.
TEST_F(PannesRegistre, ImportTueToutOuRien) {
  constexpr int kCles = 3001;
  const std::string fichier = registre_.repertoire() / "import.reg";
  stress::Ecrire(fichier, TexteImport(kCles));
  auto debut = std::chrono::steady_clock::now();
  {
    essai::RegistreTemporaire essai;
    stress::Issue issue = stress::Executer({Binaire("registre"), "importer", fichier});
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
  }
  auto duree = std::chrono::steady_clock::now() - debut;
  std::mt19937 alea(4242);
  const int fois = stress::SousSanitiseur() ? 12 : 36;
  int tues = 0, aucune = 0, toutes = 0;
  for (int i = 0; i < fois; ++i) {
    essai::RegistreTemporaire essai;
    stress::Processus import({Binaire("registre"), "importer", fichier});
    auto moment = std::chrono::steady_clock::now() +
                  duree * std::uniform_real_distribution<double>(0, 1.2)(alea);
    while (std::chrono::steady_clock::now() < moment) {
    }
    import.Signaler(SIGKILL);
    if (import.Attendre().signal == SIGKILL) ++tues;
    stress::Issue exporte = stress::Executer({Binaire("registre"), "exporter"});
    ASSERT_EQ(exporte.code, 0) << "after kill " << i << ": " << exporte.erreurs;
    int cles = ClesImportees(exporte.sortie);
    ASSERT_TRUE(cles == 0 || cles == kCles) << "after kill " << i << ": " << cles << " keys";
    ++(cles == 0 ? aucune : toutes);
  }
  std::printf("%d imports of %d keys, %d killed: %d left none, %d left all\n", fois, kCles, tues,
              aucune, toutes);
}

// Unmounts at the end of the scope what Monter mounted.
class TmpfsMonte {
 public:
  // Mounts a tmpfs of `octets` on `dossier`; *pourquoi says why not.
  bool Monter(const std::string& dossier, size_t octets, std::string* pourquoi) {
    std::string options = "size=" + std::to_string(octets) + ",mode=0700";
    if (mount("tmpfs", dossier.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
      *pourquoi = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return false;
    }
    dossier_ = dossier;
    return true;
  }
  ~TmpfsMonte() {
    if (!dossier_.empty()) umount2(dossier_.c_str(), MNT_DETACH);
  }

 private:
  std::string dossier_;
};

// On a disk that fills up mid-import nothing of the file is written, and
// the message names the cause.
TEST_F(PannesRegistre, ImportSurDisquePleinToutOuRien) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string petit = registre_.repertoire() / "petit";
  std::filesystem::create_directory(petit);
  TmpfsMonte monte;
  std::string pourquoi;
  if (!monte.Monter(petit, 128 << 10, &pourquoi)) GTEST_SKIP() << pourquoi;
  const std::string fichier = registre_.repertoire() / "import.reg";
  stress::Ecrire(fichier, TexteImport(3001));
  essai::VariableTemporaire ici("PLATEFORME_REGISTRE", (petit + "/registre.sqlite").c_str());
  ASSERT_EQ(Enregistrer().code, 0);
  stress::Issue issue = stress::Executer({Binaire("registre"), "importer", fichier});
  EXPECT_EQ(issue.code, 1) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("ERROR_DISK_FULL"), std::string::npos) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find(std::strerror(ENOSPC)), std::string::npos) << issue.erreurs;
  stress::Issue exporte = stress::Executer({Binaire("registre"), "exporter"});
  ASSERT_EQ(exporte.code, 0) << exporte.erreurs;
  EXPECT_EQ(ClesImportees(exporte.sortie), 0);
  EXPECT_NE(exporte.sortie.find("InprocServer32"), std::string::npos);
  std::printf("full disk: %s", issue.erreurs.c_str());
}

// Where modes are enforced (not as root), a read-only registry still serves
// the converter and refuses registration without a change.
TEST_F(PannesRegistre, FichierEnLectureSeule) {
  if (geteuid() == 0) GTEST_SKIP() << "file modes do not stop root";
  ASSERT_EQ(Enregistrer().code, 0);
  const std::string avant = stress::Lire(registre_.fichier());
  // The source is written, and the page goes, outside the registry's
  // directory, which becomes read-only.
  const std::string source = Source();
  essai::RepertoireTemporaire ailleurs;
  namespace fs = std::filesystem;
  fs::permissions(registre_.fichier(), fs::perms::owner_read);
  fs::permissions(registre_.repertoire().chemin(), fs::perms::owner_read | fs::perms::owner_exec);
  stress::Issue issue = Enregistrer(true);
  EXPECT_EQ(issue.code, 1) << issue.sortie << issue.erreurs;
  issue = stress::Executer({Binaire("quelvar"), source, ailleurs / "page.html"});
  fs::permissions(registre_.repertoire().chemin(), fs::perms::owner_all);
  EXPECT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_TRUE(stress::Lire(registre_.fichier()) == avant);
}

}  // namespace
