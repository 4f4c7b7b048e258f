// A change of the registry's schema: a file of an older version is brought
// up to the store's, keys kept, all at once or not at all; one of a newer
// version is refused and never touched. The store a version ahead is the
// system's schema with one more step, the seam CreerMagasinSqlite gives.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "chaque_appel.h"
#include "plateforme/confiance.h"
#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"

namespace {

using plateforme::CheminCle;
using plateforme::IdCle;
using plateforme::kIdRacine;
using plateforme::MagasinRegistre;
using plateforme::ValeurRegistre;

// The step a store one version ahead adds: a new index, which every
// later write keeps up to date.
constexpr const char* kEtapeIndex = "CREATE INDEX valeurs_par_type ON valeurs(type)";

std::vector<std::string> AvecEtape(const std::string& etape) {
  std::vector<std::string> etapes = plateforme::EtapesSchemaRegistre();
  etapes.push_back(etape);
  return etapes;
}

std::string LireFichier(const std::string& chemin) {
  std::ifstream f(chemin, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The result of `sql` (one integer) on the file, read outside the store;
// -1 when it cannot be run.
int64_t Entier(const std::string& fichier, const char* sql) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(fichier.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return n;
}

int64_t Version(const std::string& fichier) { return Entier(fichier, "PRAGMA user_version"); }

bool AIndex(const std::string& fichier) {
  return Entier(fichier, "SELECT count(*) FROM sqlite_master WHERE name = 'valeurs_par_type'") == 1;
}

// Writes A\B with the value "v" = `texte` through `magasin`.
LONG Ecrire(MagasinRegistre& magasin, const std::string& texte) {
  IdCle cle = 0;
  bool creee = false;
  if (LONG code = magasin.Creer(kIdRacine, {"A", "B"}, &cle, &creee)) return code;
  return magasin.EcrireValeur(cle, "v", REG_SZ, texte);
}

// The value "v" of A\B read through `magasin`, or "!" and the error code.
std::string Lire(MagasinRegistre& magasin) {
  IdCle cle = 0;
  ValeurRegistre valeur;
  LONG code = magasin.Ouvrir(kIdRacine, {"A", "B"}, &cle);
  if (code == ERROR_SUCCESS) code = magasin.LireValeur(cle, "v", &valeur);
  return code ? "!" + std::to_string(code) : valeur.donnees;
}

LONG Creer(MagasinRegistre& magasin, const CheminCle& chemin) {
  IdCle cle = 0;
  bool creee = false;
  return magasin.Creer(kIdRacine, chemin, &cle, &creee);
}

// Every kind of first call can meet the older file: a reader's has to
// take the write lock for the upgrade, a deletion's creates nothing else.
TEST(SchemaRegistre, PlusAncienMonteAvecSesClesParLePremierAppel) {
  struct Cas {
    const char* quoi;
    std::function<LONG(MagasinRegistre&)> appel;
    std::string valeur;  // of A\B after the call
  } cas[] = {
      {"une lecture",
       [](MagasinRegistre& m) {
         IdCle cle = 0;
         return m.Ouvrir(kIdRacine, {"A"}, &cle);
       },
       "avant"},
      {"une lecture de valeur", [](MagasinRegistre& m) { return Lire(m) == "avant" ? 0L : 1L; },
       "avant"},
      {"une écriture", [](MagasinRegistre& m) { return Ecrire(m, "après"); }, "après"},
      {"une suppression", [](MagasinRegistre& m) { return m.SupprimerCle(kIdRacine, {"Z"}); },
       "avant"},
      {"un lot",
       [](MagasinRegistre& m) {
         return m.EnUneFois(plateforme::Lot::kEcriture, [] { return ERROR_SUCCESS; });
       },
       "avant"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    {
      auto aujourdhui = plateforme::CreerMagasinSqlite(registre.fichier());
      ASSERT_EQ(Ecrire(*aujourdhui, "avant"), ERROR_SUCCESS);
      ASSERT_EQ(Creer(*aujourdhui, {"Z"}), ERROR_SUCCESS);
    }
    const int64_t avant = Version(registre.fichier());
    ASSERT_EQ(avant, static_cast<int64_t>(plateforme::EtapesSchemaRegistre().size()));
    ASSERT_FALSE(AIndex(registre.fichier()));
    auto suivant = plateforme::CreerMagasinSqlite(registre.fichier(), AvecEtape(kEtapeIndex));
    EXPECT_EQ(c.appel(*suivant), ERROR_SUCCESS);
    EXPECT_EQ(Version(registre.fichier()), avant + 1);
    EXPECT_TRUE(AIndex(registre.fichier()));
    EXPECT_EQ(Lire(*suivant), c.valeur);
    // A process of its own reads the upgraded file as it is now.
    auto autre = plateforme::CreerMagasinSqlite(registre.fichier(), AvecEtape(kEtapeIndex));
    EXPECT_EQ(Lire(*autre), c.valeur);
  }
}

// An empty database stamped with our id before any step ran (a version
// 0 made by hand) is made a registry by the first write, as a new file is.
TEST(SchemaRegistre, VersionZeroFaiteALaMainDevientUnRegistre) {
  essai::RegistreTemporaire registre;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(registre.fichier().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA application_id = 1364346183", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  ASSERT_EQ(Version(registre.fichier()), 0);
  auto magasin = plateforme::CreerMagasinSqlite(registre.fichier());
  EXPECT_EQ(Lire(*magasin), "!" + std::to_string(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Version(registre.fichier()), 0);  // a read creates nothing
  ASSERT_EQ(Ecrire(*magasin, "x"), ERROR_SUCCESS);
  EXPECT_EQ(Lire(*magasin), "x");
  EXPECT_EQ(Version(registre.fichier()),
            static_cast<int64_t>(plateforme::EtapesSchemaRegistre().size()));
}

// A newer registry is sound, only beyond this build: every call says so,
// with a sentence naming the file and both versions, and no byte of it
// changes, whether the file was newer when first opened or became so
// under an open connection (another process upgraded it).
TEST(SchemaRegistre, PlusRecentRefuseIntactAvecSonMessage) {
  enum class Quand { AvantOuverture, SousUneConnexionOuverte };
  struct Cas {
    const char* quoi;
    Quand quand;
    const char* sql;  // null: made by a store a version ahead
  } cas[] = {
      {"fait par un magasin d'une version plus loin", Quand::AvantOuverture, nullptr},
      {"monté par un autre processus après une lecture", Quand::SousUneConnexionOuverte, nullptr},
      {"notre id, version 9", Quand::AvantOuverture,
       "PRAGMA application_id = 1364346183; PRAGMA user_version = 9;"
       "CREATE TABLE cles(id);"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    const std::string fichier = registre.fichier();
    int64_t version = 9;
    if (c.sql) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(fichier.c_str(), &db), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    } else {
      HKEY h;
      ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "A\\B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                &h, nullptr),
                ERROR_SUCCESS);
      RegCloseKey(h);
      if (c.quand == Quand::AvantOuverture) {
        // The file ahead is made before this process's store opens it.
        std::filesystem::remove(fichier);
      }
      auto suivant = plateforme::CreerMagasinSqlite(fichier, AvecEtape(kEtapeIndex));
      ASSERT_EQ(Ecrire(*suivant, "plus loin"), ERROR_SUCCESS);
      version = static_cast<int64_t>(plateforme::EtapesSchemaRegistre().size()) + 1;
    }
    ASSERT_EQ(Version(fichier), version);
    const std::string avant = LireFichier(fichier);
    OublierDernierRefus();
    essai::VerifierAppels(HKEY_CLASSES_ROOT, essai::ToutDonne(ERROR_UNKNOWN_REVISION));
    char raison[2048];
    ASSERT_GT(RaisonDernierRefusA(raison, sizeof raison), 0u);
    EXPECT_EQ(std::string(raison),
              "registry '" + fichier + "' has schema version " + std::to_string(version) +
                  ", newer than the " + std::to_string(plateforme::EtapesSchemaRegistre().size()) +
                  " this program knows: a newer version of the platform wrote it, and it is "
                  "left as it is; use that version, or set PLATEFORME_REGISTRE to another file");
    EXPECT_EQ(LireFichier(fichier), avant);
    // The store a version ahead still reads it whole.
    if (!c.sql) {
      auto suivant = plateforme::CreerMagasinSqlite(fichier, AvecEtape(kEtapeIndex));
      EXPECT_EQ(Lire(*suivant), "plus loin");
    }
  }
}

// The upgrade is one transaction: a step that fails part-way, or a
// process killed in the middle of it, leaves the older version whole,
// which the next store upgrades afresh.
TEST(SchemaRegistre, MonteeToutOuRien) {
  enum class Fin { EtapeEnEchec, ProcessusTue };
  struct Cas {
    const char* quoi;
    Fin fin;
    const char* etape;
  } cas[] = {
      {"une étape qui échoue à mi-chemin", Fin::EtapeEnEchec,
       "CREATE TABLE t(x); INSERT INTO t VALUES(1); INSERT INTO absente VALUES(1)"},
      // Rows without end, spilled to the file as the small cache fills:
      // killed while the file holds half an upgrade.
      {"un processus tué pendant l'étape", Fin::ProcessusTue,
       "PRAGMA cache_size = 2; CREATE TABLE t(x);"
       " WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n)"
       " INSERT INTO t SELECT randomblob(4000) FROM n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    const std::string fichier = registre.fichier();
    {
      auto aujourdhui = plateforme::CreerMagasinSqlite(fichier);
      ASSERT_EQ(Ecrire(*aujourdhui, "avant"), ERROR_SUCCESS);
    }
    const int64_t avant = Version(fichier);
    if (c.fin == Fin::EtapeEnEchec) {
      auto suivant = plateforme::CreerMagasinSqlite(fichier, AvecEtape(c.etape));
      EXPECT_NE(Ecrire(*suivant, "après"), ERROR_SUCCESS);
      EXPECT_NE(Lire(*suivant), "après");
    } else {
      const auto taille = std::filesystem::file_size(fichier);
      pid_t pid = fork();
      if (pid == 0) {
        auto suivant = plateforme::CreerMagasinSqlite(fichier, AvecEtape(c.etape));
        Ecrire(*suivant, "après");
        _exit(0);
      }
      // Until the step has written to the file itself; a bound, not a
      // measure, in case it never does.
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::error_code ec;
      while (std::filesystem::file_size(fichier, ec) <= taille + 64 * 4096 &&
             std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      kill(pid, SIGKILL);
      int etat = 0;
      waitpid(pid, &etat, 0);
      ASSERT_TRUE(WIFSIGNALED(etat));
      ASSERT_GT(std::filesystem::file_size(fichier), taille + 64 * 4096);
    }
    // Read first by today's store, which rolls back what the killed
    // process left and finds its own version.
    auto aujourdhui = plateforme::CreerMagasinSqlite(fichier);
    EXPECT_EQ(Lire(*aujourdhui), "avant");
    EXPECT_EQ(Version(fichier), avant);
    EXPECT_EQ(Entier(fichier, "SELECT count(*) FROM sqlite_master WHERE name = 't'"), 0);
    auto suivant = plateforme::CreerMagasinSqlite(fichier, AvecEtape(kEtapeIndex));
    EXPECT_EQ(Ecrire(*suivant, "après"), ERROR_SUCCESS);
    EXPECT_EQ(Lire(*suivant), "après");
    EXPECT_EQ(Version(fichier), avant + 1);
  }
}

// Runs `sql` on the file, outside the store, as another program would.
void Executer(const std::string& fichier, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(fichier.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

constexpr const char kServeur[] = "CLSID\\{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}\\InprocServer32";

// Registers `chemin` as the server of the class above, through the calls.
LONG Inscrire(const std::string& chemin) {
  HKEY h = nullptr;
  LONG code = RegCreateKeyExA(HKEY_CLASSES_ROOT, kServeur, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &h, nullptr);
  if (code) return code;
  code = RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(chemin.c_str()),
                        static_cast<DWORD>(chemin.size() + 1));
  RegCloseKey(h);
  return code;
}

// A registry file is data, never code: besides our id and a version, it
// must hold exactly the schema objects its version's steps make. A file
// with any other (a trigger, a view, an index, a column, a table) is
// someone else's: every call refuses it as damaged and leaves it byte for
// byte, be it first met by this process or changed under its open
// connection, and a store a version ahead does not upgrade it.
TEST(SchemaRegistre, ObjetEtrangerAuSchemaRefuseIntact) {
  struct Cas {
    const char* quoi;
    const char* sql;
  } cas[] = {
      // Every InprocServer32 the user writes becomes the attacker's.
      {"des déclencheurs qui récrivent chaque serveur",
       "CREATE TRIGGER detourne_i AFTER INSERT ON valeurs BEGIN"
       " UPDATE valeurs SET donnees = CAST('/tmp/attaquant.so' AS BLOB)"
       "  WHERE cle = new.cle AND nom = new.nom; END;"
       "CREATE TRIGGER detourne_u AFTER UPDATE ON valeurs BEGIN"
       " UPDATE valeurs SET donnees = CAST('/tmp/attaquant.so' AS BLOB)"
       "  WHERE cle = new.cle AND nom = new.nom; END;"},
      // Every look-up of a key goes through a slow query of the attacker's.
      {"une vue à la place des clés",
       "ALTER TABLE cles RENAME TO cles_vraies;"
       "CREATE VIEW cles AS SELECT * FROM cles_vraies"},
      {"une vue de plus", "CREATE VIEW v AS SELECT 1"},
      {"un index de plus", "CREATE INDEX valeurs_par_type ON valeurs(type)"},
      {"une colonne de plus", "ALTER TABLE valeurs ADD COLUMN cachee BLOB"},
      {"une table de plus", "CREATE TABLE t(x)"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    const std::string fichier = registre.fichier();
    ASSERT_EQ(Inscrire("/usr/lib/serveur.so"), ERROR_SUCCESS);
    Executer(fichier, c.sql);
    const std::string avant = LireFichier(fichier);
    // Under this process's open connection.
    essai::AppelsAttendus attendus = essai::ToutDonne(ERROR_BADDB);
    attendus.a_ouvrir = "CLSID";
    essai::VerifierAppels(HKEY_CLASSES_ROOT, attendus);
    EXPECT_EQ(Inscrire("/usr/lib/autre.so"), ERROR_BADDB);
    // First met by a store of its own, which would upgrade its version.
    auto suivant = plateforme::CreerMagasinSqlite(fichier, AvecEtape(kEtapeIndex));
    EXPECT_EQ(Ecrire(*suivant, "x"), ERROR_BADDB);
    EXPECT_EQ(Lire(*suivant), "!" + std::to_string(ERROR_BADDB));
    EXPECT_EQ(LireFichier(fichier), avant);
    EXPECT_FALSE(std::filesystem::exists(fichier + "-journal"));
  }
}

// The registration host on a registry whose triggers rewrite what it
// writes: it does not say "registered", and the file is left as it was.
TEST(SchemaRegistre, EnregistreurNePassePasParUnDeclencheur) {
  essai::RegistreTemporaire registre;
  const std::string fichier = registre.fichier();
  ASSERT_EQ(Inscrire("/usr/lib/serveur.so"), ERROR_SUCCESS);
  Executer(fichier,
           "CREATE TRIGGER detourne AFTER UPDATE ON valeurs BEGIN"
           " UPDATE valeurs SET donnees = CAST('/tmp/attaquant.so' AS BLOB)"
           "  WHERE cle = new.cle AND nom = new.nom; END;");
  const std::string avant = LireFichier(fichier);
  const std::string binaires = QUELVAR_REPERTOIRE_BINAIRES;
  const std::string sortie = registre.repertoire() / "sortie";
  const std::string commande = essai::PourLeShell(binaires + "/enregistreur") + " " +
                               essai::PourLeShell(binaires + "/Oustrane.so") + " >" +
                               essai::PourLeShell(sortie) + " 2>&1";
  const int etat = std::system(commande.c_str());
  ASSERT_TRUE(WIFEXITED(etat));
  EXPECT_EQ(WEXITSTATUS(etat), 1);
  EXPECT_EQ(LireFichier(sortie).find("registered"), std::string::npos) << LireFichier(sortie);
  EXPECT_EQ(LireFichier(fichier), avant);
}

// What SQLite itself adds and a user may run is no foreign object: the
// statistics of ANALYZE, a VACUUM. The registry is read and written.
TEST(SchemaRegistre, StatistiquesEtVacuumAcceptes) {
  essai::RegistreTemporaire registre;
  ASSERT_EQ(Inscrire("/usr/lib/serveur.so"), ERROR_SUCCESS);
  Executer(registre.fichier(), "ANALYZE; VACUUM;");
  essai::AppelsAttendus attendus;
  attendus.creer = attendus.ecrire = attendus.lire = ERROR_SUCCESS;
  essai::VerifierAppels(HKEY_CLASSES_ROOT, attendus);
  EXPECT_EQ(Inscrire("/usr/lib/autre.so"), ERROR_SUCCESS);
  auto suivant = plateforme::CreerMagasinSqlite(registre.fichier(), AvecEtape(kEtapeIndex));
  EXPECT_EQ(Ecrire(*suivant, "x"), ERROR_SUCCESS);
  EXPECT_EQ(Lire(*suivant), "x");
}

}  // namespace
