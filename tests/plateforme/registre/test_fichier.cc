// The registry file itself: where and how it is made, what other processes
// see, writers at once, a writer killed mid-write, and files that are not
// ours, which must never be touched.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chaque_appel.h"
#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace {

std::string LireFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Creates HKCR\`cle` and gives it the default REG_SZ `texte`.
LONG Ecrire(const std::string& cle, const std::string& texte) {
  HKEY h;
  LONG code = RegCreateKeyExA(HKEY_CLASSES_ROOT, cle.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr);
  if (code) return code;
  code = RegSetValueExA(h, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(texte.c_str()),
                        static_cast<DWORD>(texte.size() + 1));
  RegCloseKey(h);
  return code;
}

// The default value of HKCR\`cle`, or "!" + the error code.
std::string Lire(const std::string& cle) {
  HKEY h;
  if (LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, cle.c_str(), 0, KEY_READ, &h)) {
    return "!" + std::to_string(code);
  }
  char tampon[256];
  DWORD taille = sizeof tampon;
  LONG code = RegQueryValueExA(h, "", nullptr, nullptr, reinterpret_cast<BYTE*>(tampon), &taille);
  RegCloseKey(h);
  if (code) return "!" + std::to_string(code);
  return std::string(tampon, taille ? taille - 1 : 0);
}

// Runs `corps` in a child process; returns its exit status (0 when the
// body returned true).
template <typename Corps>
int DansUnAutreProcessus(Corps corps) {
  pid_t pid = fork();
  if (pid == 0) _exit(corps() ? 0 : 1);
  int etat = 0;
  waitpid(pid, &etat, 0);
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : 128;
}

TEST(RegistreFichier, LectureSansRegistreNeCreeRien) {
  essai::RepertoireTemporaire dossier;
  std::string fichier = dossier / "sous/registre.sqlite";
  essai::VariableTemporaire registre("PLATEFORME_REGISTRE", fichier.c_str());
  essai::AppelsAttendus attendus;
  attendus.a_ouvrir = attendus.a_supprimer = "CLSID";
  attendus.valeur = "";
  attendus.ouvrir = attendus.lire = attendus.supprimer_cle = attendus.supprimer_valeur =
      ERROR_FILE_NOT_FOUND;
  attendus.sous_cle = attendus.valeur_numero = ERROR_NO_MORE_ITEMS;
  essai::VerifierAppels(HKEY_CLASSES_ROOT, attendus);
  EXPECT_FALSE(std::filesystem::exists(dossier / "sous"));
}

TEST(RegistreFichier, PremiereEcritureCreeFichier0600DansDossiers0700) {
  essai::RepertoireTemporaire dossier;
  std::string fichier = dossier / "a/b/registre.sqlite";
  essai::VariableTemporaire registre("PLATEFORME_REGISTRE", fichier.c_str());
  ASSERT_EQ(Ecrire("CLSID", "x"), ERROR_SUCCESS);
  struct stat etat;
  for (const char* chemin : {"a", "a/b"}) {
    ASSERT_EQ(stat((dossier / chemin).c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 0777, 0700u) << chemin;
  }
  ASSERT_EQ(stat(fichier.c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 0777, 0600u);
}

// A write leaves its journal behind emptied, not deleted, which spares a
// directory sync per call; also in a process whose connection began with
// reads, which make no journal and set nothing up for writing.
TEST(RegistreFichier, UneEcritureVideSonJournalSansLeSupprimer) {
  essai::RegistreTemporaire registre;
  ASSERT_EQ(Ecrire("CLSID", "x"), ERROR_SUCCESS);
  const std::string journal = registre.fichier() + "-journal";
  std::error_code ec;
  std::filesystem::remove(journal, ec);
  EXPECT_EQ(DansUnAutreProcessus([&] {
              if (Lire("CLSID") != "x" || std::filesystem::exists(journal)) return false;
              if (Ecrire("CLSID", "y") != ERROR_SUCCESS) return false;
              std::error_code e;
              return std::filesystem::exists(journal) &&
                     std::filesystem::file_size(journal, e) == 0;
            }),
            0);
  EXPECT_EQ(Lire("CLSID"), "y");
}

// Where the registry is when PLATEFORME_REGISTRE is not set: never relative
// to the current directory, whatever HOME and XDG_STATE_HOME hold.
TEST(RegistreFichier, CheminParDefautToujoursAbsolu) {
  // A user without an entry in the password database (a bare container)
  // gets the registry under /, where writing fails rather than straying.
  struct passwd* entree = getpwuid(getuid());
  const std::string du_compte =
      std::string(entree && entree->pw_dir[0] == '/' ? entree->pw_dir : "") + "/.local/state";
  const std::string suite = "/plateforme/registre.sqlite";
  struct Cas {
    const char* etat;
    const char* maison;
    std::string attendu;
  } cas[] = {
      {"/etat", "/maison", "/etat" + suite},
      {nullptr, "/maison", "/maison/.local/state" + suite},
      {"", "/maison", "/maison/.local/state" + suite},
      {"relatif", "/maison", "/maison/.local/state" + suite},
      {nullptr, nullptr, du_compte + suite},
      {nullptr, "", du_compte + suite},
      {nullptr, "relative", du_compte + suite},
  };
  essai::VariableTemporaire sans_registre("PLATEFORME_REGISTRE", nullptr);
  for (const Cas& c : cas) {
    SCOPED_TRACE(std::string(c.etat ? c.etat : "(unset)") + " " +
                 (c.maison ? c.maison : "(unset)"));
    essai::VariableTemporaire etat("XDG_STATE_HOME", c.etat);
    essai::VariableTemporaire maison("HOME", c.maison);
    EXPECT_EQ(plateforme::CheminRegistre(), c.attendu);
  }
}

TEST(RegistreFichier, ChaqueAppelRelitLeCheminDuRegistre) {
  essai::RegistreTemporaire premier;
  ASSERT_EQ(Ecrire("Cle", "premier"), ERROR_SUCCESS);
  {
    essai::RegistreTemporaire second;
    EXPECT_EQ(Lire("Cle"), "!2");
    ASSERT_EQ(Ecrire("Cle", "second"), ERROR_SUCCESS);
  }
  EXPECT_EQ(Lire("Cle"), "premier");
  // A file removed and made again is a new registry, not the old one cached.
  std::filesystem::remove(premier.fichier());
  EXPECT_EQ(Lire("Cle"), "!2");
  ASSERT_EQ(Ecrire("Autre", "neuf"), ERROR_SUCCESS);
  EXPECT_EQ(Lire("Autre"), "neuf");
}

// The call that made the file is this process's last before another one
// replaces it: the next call reads the new file, not the removed one.
TEST(RegistreFichier, UnFichierCreeIciPuisRemplaceAilleursEstLeNouveau) {
  essai::RegistreTemporaire registre;
  ASSERT_FALSE(std::filesystem::exists(registre.fichier()));
  ASSERT_EQ(Ecrire("Ancienne", "a"), ERROR_SUCCESS);
  std::filesystem::remove(registre.fichier());
  ASSERT_EQ(DansUnAutreProcessus([] { return Ecrire("Nouvelle", "n") == ERROR_SUCCESS; }), 0);
  EXPECT_EQ(Lire("Nouvelle"), "n");
  EXPECT_EQ(Lire("Ancienne"), "!" + std::to_string(ERROR_FILE_NOT_FOUND));
  ASSERT_EQ(Ecrire("Encore", "e"), ERROR_SUCCESS);
  EXPECT_EQ(DansUnAutreProcessus([] { return Lire("Encore") == "e"; }), 0);
}

TEST(RegistreFichier, CeQuUnProcessusEcritLAutreLeLit) {
  essai::RegistreTemporaire registre;
  ASSERT_EQ(DansUnAutreProcessus([] {
              return Ecrire("Enfant",
                            "\xE9"
                            "crit") == 0;
            }),
            0);
  EXPECT_EQ(Lire("enfant"),
            "\xE9"
            "crit");
  ASSERT_EQ(Ecrire("Parent", "aussi"), ERROR_SUCCESS);
  EXPECT_EQ(DansUnAutreProcessus([] { return Lire("Parent") == "aussi"; }), 0);
}

// The statements a process keeps from one call to the next must hold no
// lock and no snapshot between calls: another process then writes at once,
// and the next read sees it.
TEST(RegistreFichier, UnLecteurNeRetientRienEntreDeuxAppels) {
  essai::RegistreTemporaire registre;
  ASSERT_EQ(Ecrire("Lue", "avant"), ERROR_SUCCESS);
  for (const char* texte : {"un", "deux", "trois"}) {
    EXPECT_NE(Lire("Lue"), texte);
    EXPECT_EQ(Lire("Absente"), "!" + std::to_string(ERROR_FILE_NOT_FOUND));
    ASSERT_EQ(DansUnAutreProcessus([texte] { return Ecrire("Lue", texte) == ERROR_SUCCESS; }), 0);
    EXPECT_EQ(Lire("Lue"), texte);
  }
}

TEST(RegistreFichier, DeuxEcrivainsALaFoisNePerdentRien) {
  essai::RegistreTemporaire registre;
  ASSERT_EQ(Ecrire("Commune", ""), ERROR_SUCCESS);  // the file exists before both start
  constexpr int kEcritures = 60;
  pid_t enfants[2];
  for (int n = 0; n < 2; ++n) {
    enfants[n] = fork();
    if (enfants[n] == 0) {
      for (int i = 0; i < kEcritures; ++i) {
        std::string cle = "Commune\\E" + std::to_string(n) + "_" + std::to_string(i);
        if (Ecrire(cle, std::to_string(i)) != ERROR_SUCCESS) _exit(1);
      }
      _exit(0);
    }
  }
  for (pid_t pid : enfants) {
    int etat = 0;
    waitpid(pid, &etat, 0);
    EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0);
  }
  for (int n = 0; n < 2; ++n) {
    for (int i = 0; i < kEcritures; ++i) {
      EXPECT_EQ(Lire("Commune\\E" + std::to_string(n) + "_" + std::to_string(i)),
                std::to_string(i));
    }
  }
}

TEST(RegistreFichier, PlusieursFilsDUnProcessusALaFois) {
  essai::RegistreTemporaire registre;
  std::vector<std::thread> fils;
  std::vector<LONG> echecs(4, ERROR_SUCCESS);
  for (int n = 0; n < 4; ++n) {
    fils.emplace_back([n, &echecs] {
      for (int i = 0; i < 10; ++i) {
        std::string cle = "Fils\\F" + std::to_string(n) + "\\" + std::to_string(i);
        if (LONG code = Ecrire(cle, cle)) echecs[n] = code;
        if (Lire(cle) != cle) echecs[n] = -1;
      }
    });
  }
  for (std::thread& f : fils) f.join();
  EXPECT_EQ(echecs, std::vector<LONG>(4, ERROR_SUCCESS));
}

TEST(RegistreFichier, EcrivainTueGardeToutCeQuiAEteEcrit) {
  essai::RegistreTemporaire registre;
  int tube[2];
  ASSERT_EQ(pipe(tube), 0);
  pid_t pid = fork();
  if (pid == 0) {
    close(tube[0]);
    for (int i = 0;; ++i) {
      if (Ecrire("Tue\\C" + std::to_string(i), std::to_string(i)) != ERROR_SUCCESS) _exit(1);
      if (write(tube[1], &i, sizeof i) != sizeof i) _exit(1);
    }
  }
  close(tube[1]);
  std::set<int> faites;
  int i;
  while (faites.size() < 40 && read(tube[0], &i, sizeof i) == sizeof i) faites.insert(i);
  kill(pid, SIGKILL);
  while (read(tube[0], &i, sizeof i) == sizeof i) faites.insert(i);
  close(tube[0]);
  int etat = 0;
  waitpid(pid, &etat, 0);
  ASSERT_TRUE(WIFSIGNALED(etat));
  ASSERT_GE(faites.size(), 40u);
  // Read by a fresh process, as the next user of the registry would.
  EXPECT_EQ(DansUnAutreProcessus([&] {
              for (int n : faites) {
                if (Lire("Tue\\C" + std::to_string(n)) != std::to_string(n)) return false;
              }
              return Ecrire("Apres", "ok") == ERROR_SUCCESS && Lire("Apres") == "ok";
            }),
            0);
}

// Makes a SQLite database at `fichier` with `sql` run in it.
void BaseSqlite(const std::string& fichier, const char* sql) {
  sqlite3* db;
  ASSERT_EQ(sqlite3_open(fichier.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(RegistreFichier, FichierEtrangerRefuseEtIntact) {
  struct Cas {
    const char* quoi;
    const char* sql;  // null: a text file
  } cas[] = {
      {"texte", nullptr},
      {"autre base", "CREATE TABLE t(x); INSERT INTO t VALUES(1);"},
      {"notre id, version 0 et des tables",
       "PRAGMA application_id = 1364346183; CREATE TABLE cles(id);"},
      {"une autre id, notre version", "PRAGMA application_id = 7; PRAGMA user_version = 1;"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    if (c.sql) {
      BaseSqlite(registre.fichier(), c.sql);
    } else {
      std::ofstream(registre.fichier()) << std::string(3000, 'x') << "\nfin\n";
      ASSERT_EQ(chmod(registre.fichier().c_str(), 0600), 0);  // whatever the umask
    }
    const std::string avant = LireFichier(registre.fichier());
    essai::AppelsAttendus attendus = essai::ToutDonne(ERROR_BADDB);
    attendus.a_ouvrir = "K";
    attendus.a_supprimer = "t";
    essai::VerifierAppels(HKEY_CLASSES_ROOT, attendus);
    EXPECT_EQ(LireFichier(registre.fichier()), avant);
    EXPECT_FALSE(std::filesystem::exists(registre.fichier() + "-journal"));
  }
}

// A registry whose keys are not one tree is damaged: every call says so,
// none loops or writes, also when the damage was done by another
// connection after this process had read the file.
TEST(RegistreFichier, ArbreAbimeEstUnRegistreEndommage) {
  struct Cas {
    const char* quoi;
    const char* sql;
  } cas[] = {
      {"a key with an empty name", "INSERT INTO cles(parent, nom) VALUES(2, '')"},
      {"the root its own parent", "UPDATE cles SET parent = 1 WHERE id = 1"},
      {"a key its own parent", "UPDATE cles SET parent = id WHERE nom = 'B'"},
      {"a cycle of three",
       "UPDATE cles SET parent = (SELECT id FROM cles WHERE nom = 'C')"
       " WHERE nom = 'A'"},
      {"a missing parent", "UPDATE cles SET parent = 999 WHERE nom = 'B'"},
      {"the root missing", "DELETE FROM cles WHERE id = 1"},
      {"a second root", "INSERT INTO cles(parent, nom) VALUES(NULL, 'Autre')"},
      {"keys 513 levels deep",
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 513)"
       " INSERT INTO cles(id, parent, nom) SELECT 1000 + i, CASE i WHEN 1 THEN 1 ELSE 999 + i END,"
       " 'k' FROM n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    ASSERT_EQ(Ecrire("A\\B\\C", "c"), ERROR_SUCCESS);
    ASSERT_EQ(Lire("A\\B\\C"), "c");
    BaseSqlite(registre.fichier(), c.sql);
    const std::string avant = LireFichier(registre.fichier());
    // The calls that would walk the tree (open a path, enumerate, create,
    // delete) are all among them.
    essai::VerifierAppels(HKEY_CLASSES_ROOT, essai::ToutDonne(ERROR_BADDB));
    EXPECT_EQ(LireFichier(registre.fichier()), avant);
    // A fresh process, which checks the tree on opening the file.
    EXPECT_EQ(DansUnAutreProcessus([] {
                return Lire("A\\B\\C") == "!" + std::to_string(ERROR_BADDB) &&
                       Ecrire("Neuve", "n") == ERROR_BADDB;
              }),
              0);
  }
}

// The file and each side file: name and bytes, "" for a missing one.
std::vector<std::string> AvecAnnexes(const std::string& fichier) {
  std::vector<std::string> octets;
  for (const char* suffixe : {"", "-wal", "-shm", "-journal"}) {
    std::string chemin = fichier + suffixe;
    octets.push_back(std::filesystem::exists(chemin) ? chemin + ":" + LireFichier(chemin) : "");
  }
  return octets;
}

// Another program's database in the middle of its life: in WAL mode with
// its log not yet checkpointed, or with a hot rollback journal left by a
// process that died mid-transaction. Opening either with SQLite would
// replay, remove or roll back; the registry must leave all of it alone.
TEST(RegistreFichier, BaseEtrangereEtSesFichiersAnnexesIntacts) {
  struct Cas {
    const char* quoi;
    const char* avant;    // run and committed
    const char* pendant;  // run, and the process dies before it ends
  } cas[] = {
      {"WAL, log not checkpointed",
       "PRAGMA journal_mode = WAL; CREATE TABLE t(x);"
       " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)"
       " INSERT INTO t SELECT randomblob(400) FROM n;",
       nullptr},
      {"our id and version in WAL mode",
       "PRAGMA application_id = 1364346183; PRAGMA user_version = 1;"
       " PRAGMA journal_mode = WAL;"
       " CREATE TABLE cles(id INTEGER PRIMARY KEY, parent INTEGER, nom TEXT);"
       " INSERT INTO cles VALUES(1, NULL, '');",
       nullptr},
      {"hot rollback journal",
       "CREATE TABLE t(x);"
       " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
       " INSERT INTO t SELECT randomblob(400) FROM n;",
       "PRAGMA cache_size = 2; BEGIN; UPDATE t SET x = randomblob(400);"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    const std::string fichier = registre.fichier();
    // In a child that never closes its connection, as a process killed
    // would leave it.
    ASSERT_EQ(
        DansUnAutreProcessus([&] {
          sqlite3* db = nullptr;
          if (sqlite3_open(fichier.c_str(), &db) != SQLITE_OK) return false;
          if (sqlite3_exec(db, c.avant, nullptr, nullptr, nullptr) != SQLITE_OK) return false;
          if (c.pendant && sqlite3_exec(db, c.pendant, nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
          return true;
        }),
        0);
    const std::vector<std::string> avant = AvecAnnexes(fichier);
    ASSERT_FALSE(avant[1].empty() && avant[3].empty()) << "no side file was left";
    // The calls that would walk the tree (open a path, enumerate, create,
    // delete) are all among them.
    essai::VerifierAppels(HKEY_CLASSES_ROOT, essai::ToutDonne(ERROR_BADDB));
    EXPECT_TRUE(AvecAnnexes(fichier) == avant) << "the file or a side file changed";
  }
}

// A registry another process keeps locked is busy, not damaged: the call
// gives ERROR_BUSY after its wait, and the registry is as it was once free.
TEST(RegistreFichier, RegistreTenuParUnAutreProcessusEstOccupe) {
  essai::RegistreTemporaire registre;
  ASSERT_EQ(Ecrire("Cle", "x"), ERROR_SUCCESS);
  int pret[2], fin[2];
  ASSERT_EQ(pipe(pret), 0);
  ASSERT_EQ(pipe(fin), 0);
  const std::string fichier = registre.fichier();
  pid_t pid = fork();
  if (pid == 0) {
    sqlite3* db = nullptr;
    char c = 0;
    if (sqlite3_open(fichier.c_str(), &db) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK) {
      _exit(1);
    }
    if (write(pret[1], "p", 1) != 1 || read(fin[0], &c, 1) < 0) _exit(1);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(pret[0], &c, 1), 1);
  EXPECT_EQ(Lire("Cle"), "!" + std::to_string(ERROR_BUSY));
  ASSERT_EQ(write(fin[1], "f", 1), 1);
  int etat = 0;
  waitpid(pid, &etat, 0);
  for (int fd : {pret[0], pret[1], fin[0], fin[1]}) close(fd);
  EXPECT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0);
  EXPECT_EQ(Lire("Cle"), "x");
}

// A relative PLATEFORME_REGISTRE names the file under the current
// directory, and is given as that absolute path.
TEST(RegistreFichier, CheminRelatifDonneEnAbsolu) {
  essai::RepertoireTemporaire dossier;
  const auto avant = std::filesystem::current_path();
  std::filesystem::current_path(dossier.chemin());
  essai::VariableTemporaire registre("PLATEFORME_REGISTRE", "./sous/../r.sqlite");
  const std::string chemin = plateforme::CheminRegistre();
  std::filesystem::current_path(avant);
  EXPECT_EQ(chemin, std::filesystem::canonical(dossier.chemin()).string() + "/sous/../r.sqlite");
}

TEST(RegistreFichier, FichierEnLectureSeuleRefuseLesEcritures) {
  essai::RegistreTemporaire registre;
  ASSERT_EQ(Ecrire("Lue", "oui"), ERROR_SUCCESS);
  if (geteuid() == 0) GTEST_SKIP() << "root writes through file modes";
  ASSERT_EQ(chmod(registre.fichier().c_str(), 0400), 0);
  // A store of its own, so no connection opened for writing is reused.
  plateforme::MagasinInstalle installe(plateforme::CreerMagasinSqlite(registre.fichier()));
  EXPECT_EQ(Lire("Lue"), "oui");
  EXPECT_EQ(Ecrire("Lue", "non"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Lire("Lue"), "oui");
}

}  // namespace
