// The registre tool: export and import round trips, deletions, exit codes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "plateforme/registre.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"

namespace {

// What one run of the tool gave. `code` is its exit status, or -1 if it did not end by a normal
// exit.
struct Resultat {
  int code;
  std::string sortie;  // stdout, then stderr
};

// Runs the tool with `arguments` (already quoted for the shell).
Resultat Registre(const std::string& arguments, const std::string& fichier_erreurs) {
  // popen gives back standard output only, so standard error goes to a file and is appended
  // afterwards. The arguments reach the shell as they are, which lets a test add a redirection
  // such as "- < file".
  std::string commande =
      essai::PourLeShell(std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/registre") + " " + arguments +
      " 2>" + essai::PourLeShell(fichier_erreurs);
  FILE* f = popen(commande.c_str(), "r");
  Resultat r{-1, ""};
  char tampon[4096];
  size_t n;
  while ((n = fread(tampon, 1, sizeof tampon, f)) > 0) r.sortie.append(tampon, n);
  // Waits for the tool to end, so the error file is complete when it is read below.
  int etat = pclose(f);
  r.code = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  std::ifstream erreurs(fichier_erreurs, std::ios::binary);
  r.sortie += std::string(std::istreambuf_iterator<char>(erreurs), {});
  return r;
}

// Starts `commande` in a shell of its own process group, its output
// thrown away; returns its process id.
pid_t Demarrer(const std::string& commande) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    int nul = open("/dev/null", O_WRONLY);
    dup2(nul, STDOUT_FILENO);
    dup2(nul, STDERR_FILENO);
    execl("/bin/sh", "sh", "-c", commande.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// The keys of the registry file, the root included, counted outside the
// tool; -1 when it cannot be read.
int64_t NombreDeCles(const std::string& fichier) {
  sqlite3* db = nullptr;
  int64_t n = -1;
  if (sqlite3_open_v2(fichier.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT count(*) FROM cles", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      n = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return n;
}

// A REGEDIT4 text that replaces HKCR\arbre by `cles` keys, each with the
// value "v" = `valeur`.
std::string Arbre(int cles, const std::string& valeur) {
  std::string texte = "REGEDIT4\n\n[-HKEY_CLASSES_ROOT\\arbre]\n\n";
  for (int i = 0; i < cles; ++i) {
    texte += "[HKEY_CLASSES_ROOT\\arbre\\k" + std::to_string(i) + "]\n\"v\"=\"" + valeur + "\"\n\n";
  }
  return texte;
}

// The tool runs as a separate process, while the tests prepare and check its work with Reg* calls
// in their own. Both sides use the temporary registry held by `registre_`, so what Valeur stores
// is what Lancer's command sees, and Lire sees what that command left.
class OutilRegistre : public ::testing::Test {
 protected:
  Resultat Lancer(const std::string& arguments) {
    return Registre(arguments, registre_.repertoire() / "erreurs");
  }
  // Writes `contenu` byte for byte, CRLF and NUL included, next to the registry, and returns the
  // path. The stream is a temporary that closes at the end of its statement, so the file is
  // complete on return.
  std::string Fichier(const std::string& nom, const std::string& contenu) {
    std::string chemin = registre_.repertoire() / nom;
    std::ofstream(chemin, std::ios::binary) << contenu;
    return chemin;
  }
  // Stores `donnees` exactly as given: no NUL is added, so a caller that wants a terminated string
  // puts the NUL in itself. An ASSERT that fails here leaves only this method, not the test that
  // called it.
  void Valeur(const char* cle, const char* nom, DWORD type, const std::string& donnees) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, cle, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, nom, 0, type, reinterpret_cast<const BYTE*>(donnees.data()),
                             static_cast<DWORD>(donnees.size())),
              ERROR_SUCCESS);
    RegCloseKey(h);
  }
  // The arguments of each command that reaches the registry: an export,
  // a deletion, an import.
  std::vector<std::string> ChaqueCommande() {
    std::string import = Fichier("a.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Y]\n");
    return {"exporter", "supprimer CLSID", "importer " + essai::PourLeShell(import)};
  }
  // Returns the raw bytes of a value, with any final NUL. Errors come back as text: "!cle" when
  // the key does not open, "!" and the code when the value cannot be read, so a missing value
  // gives "!2". `type` is left alone when the key does not open.
  static std::string Lire(const char* cle, const char* nom, DWORD* type) {
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, cle, 0, KEY_READ, &h)) return "!cle";
    char tampon[256];
    DWORD taille = sizeof tampon;
    LONG code = RegQueryValueExA(h, nom, nullptr, type, reinterpret_cast<BYTE*>(tampon), &taille);
    RegCloseKey(h);
    return code ? "!" + std::to_string(code) : std::string(tampon, taille);
  }

  essai::RegistreTemporaire registre_;
};

TEST_F(OutilRegistre, ExportPuisImportRendLesMemesOctets) {
  // The rows mix data that fits its type with data that does not, such as a REG_SZ without its NUL
  // or a REG_DWORD of one byte; each must come back unchanged. Lengths are given where the data
  // holds a NUL, which would otherwise end the string: the first text is 44 characters and its
  // NUL, hence 45.
  struct Cas {
    const char* cle;
    const char* nom;
    DWORD type;
    std::string donnees;
  } cas[] = {
      {"CLSID\\{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}", "", REG_SZ,
       std::string("Composant interne de validation de mots cl\xE9s\0", 45)},
      {"Dr\xF4le [nom] = \"x\"", "a\\b \"c\" = d", REG_SZ, std::string("\\\"\0", 3)},
      {"Dr\xF4le [nom] = \"x\"\\Sous", "dword", REG_DWORD, std::string("\x2A\0\0\x80", 4)},
      {"Types", "sans zero", REG_SZ, "abc"},
      {"Types", "lignes", REG_SZ, std::string("a\r\nb\0", 5)},
      {"Types", "multi", REG_MULTI_SZ, std::string("a\0b\0\0", 5)},
      {"Types", "binaire", REG_BINARY, std::string("\x00\xFF\x10", 3)},
      {"Types", "vide", REG_BINARY, ""},
      {"Types", "court", REG_DWORD, "\x01"},
      {"Types", "qword", REG_QWORD, std::string("\1\0\0\0\0\0\0\0", 8)},
  };
  for (const Cas& c : cas) Valeur(c.cle, c.nom, c.type, c.donnees);
  Resultat exporte = Lancer("exporter");
  ASSERT_EQ(exporte.code, 0) << exporte.sortie;
  // rfind with position 0 can match only at the start, so this checks how the output begins.
  EXPECT_EQ(exporte.sortie.rfind("REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n", 0), 0u) << exporte.sortie;
  EXPECT_NE(exporte.sortie.find("@=\"Composant interne de validation de mots cl\xE9s\"\n"),
            std::string::npos);
  // The name is a\b "c" = d and the data is \" : backslashes and quotes are escaped on both sides
  // of the equals sign.
  EXPECT_NE(exporte.sortie.find("\"a\\\\b \\\"c\\\" = d\"=\"\\\\\\\"\"\n"), std::string::npos);
  // The stored bytes 2A 00 00 80 are little-endian, hence 8000002a.
  EXPECT_NE(exporte.sortie.find("\"dword\"=dword:8000002a\n"), std::string::npos);
  EXPECT_NE(exporte.sortie.find("\"binaire\"=hex:00,ff,10\n"), std::string::npos);
  // The 7 in brackets is the number of REG_MULTI_SZ; the bytes follow with both final NULs.
  EXPECT_NE(exporte.sortie.find("\"multi\"=hex(7):61,00,62,00,00\n"), std::string::npos);

  // Only the top keys are named, though the values of the first and third rows sit in subkeys: a
  // deletion takes the whole subtree.
  for (const char* cle : {"CLSID", "Dr\xF4le [nom] = \"x\"", "Types"}) {
    ASSERT_EQ(Lancer("supprimer " + essai::PourLeShell(cle)).code, 0);
  }
  // Proves the registry is empty first, so that what is read after the import can only come from
  // the import.
  ASSERT_EQ(Lancer("exporter").sortie, "REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n");
  Resultat importe = Lancer("importer " + essai::PourLeShell(Fichier("a.reg", exporte.sortie)));
  ASSERT_EQ(importe.code, 0) << importe.sortie;
  for (const Cas& c : cas) {
    DWORD type = 0;
    EXPECT_EQ(Lire(c.cle, c.nom, &type), c.donnees) << c.cle << " " << c.nom;
    EXPECT_EQ(type, c.type);
  }
  // The second export must equal the first byte for byte, which also fixes the order in which keys
  // and values are written.
  EXPECT_EQ(Lancer("exporter").sortie, exporte.sortie);
  // A key alone, spelt as stored whatever the argument's case.
  Resultat types = Lancer("exporter 'HKEY_CLASSES_ROOT\\types'");
  // "binaire" comes first although "sans zero" was stored before it, so the export does not follow
  // the order of writing.
  EXPECT_EQ(types.sortie.rfind("REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Types]\n\"binaire\"", 0), 0u)
      << types.sortie;
}

TEST_F(OutilRegistre, FormesDeSuppressionEtEntreeStandard) {
  Valeur("A\\B", "garde", REG_SZ, std::string("1\0", 2));
  Valeur("A\\B", "part", REG_SZ, std::string("2\0", 2));
  Valeur("C\\D", "", REG_SZ, std::string("3\0", 2));
  // One text for several forms: CRLF line ends, a comment, values and keys deleted with a minus
  // sign, the short root HKCR, and a hex list continued on a second line after a backslash.
  std::string texte =
      "REGEDIT4\r\n\r\n; "
      "commentaire\r\n[HKEY_CLASSES_ROOT\\A\\B]\r\n\"part\"=-\r\n\"absente\"=-\r\n"
      "\"long\"=hex:01,02,\\\r\n  03\r\n\r\n[-HKEY_CLASSES_ROOT\\C]\r\n[-HKCR\\Absente]\r\n";
  Resultat r = Lancer("importer - < " + essai::PourLeShell(Fichier("b.reg", texte)));
  // The text also deletes a value and a key that do not exist; neither makes the import fail.
  ASSERT_EQ(r.code, 0) << r.sortie;
  DWORD type;
  EXPECT_EQ(Lire("A\\B", "garde", &type), std::string("1\0", 2));
  // "!2" and not "!cle": the value has gone but its key is still there.
  EXPECT_EQ(Lire("A\\B", "part", &type), "!2");
  // The bytes before and after the line continuation form a single value of three bytes.
  EXPECT_EQ(Lire("A\\B", "long", &type), "\x01\x02\x03");
  // Only C\D was given a value, and deleting C removed both keys.
  EXPECT_EQ(Lire("C", "", &type), "!cle");
}

TEST_F(OutilRegistre, CodesDeSortieEtMessages) {
  std::string mauvais =
      Fichier("mauvais.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\X]\n\"v\"=nimporte\n");
  struct Cas {
    std::string arguments;
    int code;
    std::string message;  // a part of the output
  } cas[] = {
      {"--help", 0, "exporter [KEY]"},
      {"chemin", 0, registre_.fichier()},
      {"", 2, "command expected"},
      {"inventer", 2, "unknown command"},
      {"importer", 2, "wrong number of arguments"},
      // A missing key is said to be one, by its name and the registry's.
      {"exporter Absente", 1,
       "no such key: HKEY_CLASSES_ROOT\\Absente (registry: " + registre_.fichier() + ")\n"},
      {"supprimer Absente", 1,
       "no such key: HKEY_CLASSES_ROOT\\Absente (registry: " + registre_.fichier() + ")\n"},
      {"exporter HKEY_LOCAL_MACHINE\\X", 1, "HKEY_LOCAL_MACHINE"},
      {"supprimer hkey_local_machine\\X", 1, "outside HKEY_CLASSES_ROOT"},
      {"importer /nulle/part.reg", 1, "/nulle/part.reg"},
      {"importer " + essai::PourLeShell(mauvais), 1, "line 4"},
      {"importer " + essai::PourLeShell(Fichier("vide.reg", "[HKEY_CLASSES_ROOT\\X]\n")), 1,
       "REGEDIT4"},
      {"importer " + essai::PourLeShell(Fichier("blanc.reg", "\n\n")), 1, "empty text"},
      // A directory reads as nothing, which is no blank text.
      {"importer " + essai::PourLeShell(registre_.repertoire().chemin().string()), 1,
       "Is a directory"},
      // A registry failure names the registry, which the code alone cannot.
      {"exporter Absente", 1, "registry: " + registre_.fichier()},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.arguments);
    Resultat r = Lancer(c.arguments);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.sortie.find(c.message), std::string::npos) << r.sortie;
  }
  // A faulty file changes nothing, not even the keys before its fault.
  DWORD type;
  EXPECT_EQ(Lire("X", "", &type), "!cle");
}

// A registry others can write is refused by every command, in the
// platform's sentence; and names from outside are shown with their
// control characters written out.
TEST_F(OutilRegistre, RegistreRefuseEtNomsAffichables) {
  // Creates the registry file, which must exist before its mode can be changed.
  Valeur("CLSID", "", REG_SZ, "x");
  ASSERT_EQ(chmod(registre_.fichier().c_str(), 0606), 0);
  for (const std::string& arguments : ChaqueCommande()) {
    SCOPED_TRACE(arguments);
    Resultat r = Lancer(arguments);
    EXPECT_EQ(r.code, 1);
    // The whole output is compared, so nothing may be printed before or after the sentence,
    // whichever command was run.
    EXPECT_EQ(r.sortie, "registre: registry '" + registre_.fichier() +
                            "' can be written by others (mode 0606): whoever writes it chooses "
                            "the code your programs load; mend it with: chmod go-w '" +
                            registre_.fichier() + "'\n");
  }
  // Without this the deletion below would stop at the same refusal and never get as far as showing
  // the name.
  ASSERT_EQ(chmod(registre_.fichier().c_str(), 0600), 0);
  Resultat r = Lancer("supprimer " + essai::PourLeShell("a\x1b]0;titre\x07\nb"));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sortie.find_first_of("\x1b\x07"), std::string::npos) << r.sortie;
  // Each control character is written as an escape: ESC as \x1b, BEL as \x07 and the line break as
  // \n.
  EXPECT_NE(r.sortie.find("HKEY_CLASSES_ROOT\\a\\x1b]0;titre\\x07\\nb"), std::string::npos)
      << r.sortie;
  // The first line break is also the last character, so a name holding one cannot split the
  // message in two.
  EXPECT_EQ(r.sortie.find('\n'), r.sortie.size() - 1) << r.sortie;
}

// A registry that a newer version of the platform wrote is refused by
// every command in the platform's sentence, which says so, and kept.
TEST_F(OutilRegistre, RegistrePlusRecentDitPourquoiSurChaqueCommande) {
  // Builds the file with SQLite directly. It carries the platform's application id, so the version
  // number 99 is what the refusal has to rest on.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(registre_.fichier().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "PRAGMA application_id = 1364346183; PRAGMA user_version = 99;"
                         " CREATE TABLE cles(id);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  for (const std::string& arguments : ChaqueCommande()) {
    SCOPED_TRACE(arguments);
    Resultat r = Lancer(arguments);
    EXPECT_EQ(r.code, 1);
    // The expected text stops before the version the tool supports, so the test need not change
    // when that version does.
    EXPECT_NE(r.sortie.find("registre: registry '" + registre_.fichier() +
                            "' has schema version 99, newer than the"),
              std::string::npos)
        << r.sortie;
    EXPECT_NE(r.sortie.find("a newer version of the platform wrote it"), std::string::npos)
        << r.sortie;
  }
}

// A file whose fault the registry alone would find (a name or a depth
// over its limits, an empty component, the root deleted) is refused whole
// before anything is written, like a file that does not parse.
TEST_F(OutilRegistre, HorsDesLimitesRienNEstEcrit) {
  using namespace std::string_literals;
  // A valid entry placed before every fault: if the import wrote as it read, the key "Avant" would
  // exist afterwards.
  const std::string avant = "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Avant]\n@=\"ecrit\"\n\n";
  std::string profonde = "[HKEY_CLASSES_ROOT";
  // 513 levels below the root, one more than the 512 accepted at the end of the test.
  for (int i = 0; i < 513; ++i) profonde += "\\k";
  // The lengths are one past the limit: 256 characters for a key name, where 255 pass, and 16384
  // for a value name, where 16383 pass. The `s` suffix keeps the text after an embedded NUL, which
  // a plain literal turned into a string would lose.
  const std::string fautes[] = {
      "[HKEY_CLASSES_ROOT\\A\\\\B]",
      "[HKEY_CLASSES_ROOT\\\\A]",
      "[HKEY_CLASSES_ROOT\\" + std::string(256, 'k') + "]",
      profonde + "]",
      "[-HKEY_CLASSES_ROOT]",
      "[HKEY_CLASSES_ROOT\\B]\n\"" + std::string(16384, 'v') + "\"=\"x\"",
      // Names the registry would cut at the NUL, making another key or value.
      "[HKEY_CLASSES_ROOT\\A\0B]"s,
      "[HKEY_CLASSES_ROOT\\B]\n\"x\0y\"=\"v\""s,
  };
  DWORD type;
  for (const std::string& faute : fautes) {
    // Cut short because some of these lines run to thousands of characters.
    SCOPED_TRACE(faute.substr(0, 40));
    Resultat r =
        Lancer("importer " + essai::PourLeShell(Fichier("faute.reg", avant + faute + "\n")));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.sortie.find("line "), std::string::npos) << r.sortie;
    // The brackets are well formed in every case, so the message must name the real fault and not
    // a missing bracket.
    EXPECT_EQ(r.sortie.find("\"]\" expected"), std::string::npos) << r.sortie;
    EXPECT_EQ(Lire("Avant", "", &type), "!cle");
  }
  // At the limits, and with the one trailing backslash a path may have.
  std::string limites = avant + "[HKEY_CLASSES_ROOT\\" + std::string(255, 'k') + "\\]\n";
  profonde = "[HKEY_CLASSES_ROOT";
  for (int i = 0; i < 512; ++i) profonde += "\\k";
  limites += profonde + "]\n\"" + std::string(16383, 'v') + "\"=\"x\"\n";
  Resultat r = Lancer("importer " + essai::PourLeShell(Fichier("limites.reg", limites)));
  EXPECT_EQ(r.code, 0) << r.sortie;
  // Length 6 takes in the NUL after the five letters, which the import adds to a quoted string.
  EXPECT_EQ(Lire("Avant", "", &type), std::string("ecrit", 6));
}

// A registry whose keys are not one tree: every command says the registry
// is damaged, naming it, and none crashes or writes to it.
TEST_F(OutilRegistre, ArbreAbimeDitEndommageSurChaqueCommande) {
  // In order: a key with an empty name, the root as its own parent, a cycle in which A hangs under
  // its own descendant C, and a key whose parent does not exist.
  const char* const dommages[] = {
      "INSERT INTO cles(parent, nom) VALUES((SELECT id FROM cles WHERE nom = 'A'), '')",
      "UPDATE cles SET parent = 1 WHERE id = 1",
      "UPDATE cles SET parent = (SELECT id FROM cles WHERE nom = 'C') WHERE nom = 'A'",
      "UPDATE cles SET parent = 999 WHERE nom = 'B'",
  };
  const std::string commandes[] = {
      "exporter",
      "exporter A",
      "supprimer A",
      "supprimer A\\B",
      "importer " +
          essai::PourLeShell(Fichier("n.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\N]\n@=\"n\"\n")),
  };
  for (const char* dommage : dommages) {
    SCOPED_TRACE(dommage);
    // A new registry for each kind of damage. While it lives it takes the place of the fixture's,
    // so Valeur below writes to this one.
    essai::RegistreTemporaire registre;
    // Creates the file, its tables and the chain A, B, C that the statements above refer to by
    // name.
    Valeur("A\\B\\C", "v", REG_SZ, std::string("c\0", 2));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(registre.fichier().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, dommage, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::ifstream lu(registre.fichier(), std::ios::binary);
    const std::string avant{std::istreambuf_iterator<char>(lu), {}};
    for (const std::string& commande : commandes) {
      SCOPED_TRACE(commande);
      // Called directly because Lancer would put the error file beside the fixture's registry
      // rather than this one.
      Resultat r = Registre(commande, registre.repertoire() / "erreurs");
      EXPECT_EQ(r.code, 1) << r.sortie;
      EXPECT_NE(r.sortie.find("damaged registry"), std::string::npos) << r.sortie;
      EXPECT_NE(r.sortie.find(registre.fichier()), std::string::npos) << r.sortie;
      std::ifstream apres(registre.fichier(), std::ios::binary);
      // Compared inside EXPECT_TRUE so that a failure does not print two binary files.
      EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(apres), {}) == avant);
    }
  }
}

// A deletion of many keys is one transaction: a process killed while it
// deletes leaves every key or none, however far it had gone.
TEST_F(OutilRegistre, SupprimerToutOuRienSousSigkill) {
  constexpr int kCles = 3000;
  const std::string import = essai::PourLeShell(Fichier("arbre.reg", Arbre(kCles, "x")));
  const std::string journal = registre_.fichier() + "-journal";
  for (int essai = 0; essai < 6; ++essai) {
    SCOPED_TRACE(essai);
    if (NombreDeCles(registre_.fichier()) != kCles + 2) {
      ASSERT_EQ(Lancer("importer " + import).code, 0);
    }
    ASSERT_EQ(NombreDeCles(registre_.fichier()), kCles + 2);
    const pid_t pid =
        Demarrer(essai::PourLeShell(std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/registre") +
                 " supprimer arbre");
    // Until the deletion has begun to write, then longer each time, so
    // that the kills fall at several points of it and after its end.
    int etat = 0;
    std::error_code ec;
    while (std::filesystem::file_size(journal, ec) == 0 && waitpid(pid, &etat, WNOHANG) == 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(essai == 0 ? 0 : 4 << essai));
    kill(-pid, SIGKILL);
    waitpid(pid, &etat, 0);
    // The next call rolls back what the killed process left half done.
    HKEY h = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "arbre", 0, KEY_READ, &h) == ERROR_SUCCESS) RegCloseKey(h);
    const int64_t restantes = NombreDeCles(registre_.fichier());
    EXPECT_TRUE(restantes == kCles + 2 || restantes == 1) << restantes << " keys left";
  }
}

// An export reads the registry once: while another process imports one
// whole tree in place of another, over and over, every export succeeds
// and shows one of the two trees whole.
TEST_F(OutilRegistre, ExportCoherentPendantDesImports) {
  constexpr int kCles = 200;
  const std::string a = essai::PourLeShell(Fichier("a.reg", Arbre(kCles, "a")));
  const std::string b = essai::PourLeShell(Fichier("b.reg", Arbre(kCles, "b")));
  std::string arbres[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Lancer("importer " + (i == 0 ? a : b)).code, 0);
    Resultat r = Lancer("exporter arbre");
    ASSERT_EQ(r.code, 0) << r.sortie;
    arbres[i] = r.sortie;
  }
  const std::string outil =
      essai::PourLeShell(std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/registre");
  const pid_t importeur = Demarrer("while :; do " + outil + " importer " + a + "; " + outil +
                                   " importer " + b + "; done");
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    Resultat r = Lancer("exporter arbre");
    EXPECT_EQ(r.code, 0) << r.sortie;
    EXPECT_TRUE(r.sortie == arbres[0] || r.sortie == arbres[1]) << r.sortie.substr(0, 400);
  }
  kill(-importeur, SIGKILL);
  waitpid(importeur, nullptr, 0);
}

// An import waits for a read of the registry to end, up to the registry's
// wait for a busy file, and says past it that the registry is busy,
// writing nothing.
TEST_F(OutilRegistre, ImportAttendUneLecturePuisDitOccupe) {
  Valeur("Garde", "", REG_SZ, "x");
  const std::string import =
      essai::PourLeShell(Fichier("n.reg", "REGEDIT4\n\n[HKEY_CLASSES_ROOT\\Neuve]\n"));
  struct Cas {
    const char* quoi;
    bool jusqu_a_la_fin;  // the read lasts until the import has ended
  } cas[] = {{"a short read", false}, {"a read that outlasts the wait", true}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    RegDeleteKeyA(HKEY_CLASSES_ROOT, "Neuve");
    Resultat r{-1, ""};
    std::thread importeur;
    struct Contexte {
      const Cas& cas;
      std::thread& importeur;
      std::function<void()> importer;
    } contexte{c, importeur, [&] { r = Lancer("importer " + import); }};
    LONG code = ExecuterLotRegistre(
        LOT_REGISTRE_LECTURE,
        [](LPVOID p) -> LONG {
          auto* contexte = static_cast<Contexte*>(p);
          // The read holds the registry from its first call.
          HKEY h = nullptr;
          if (LONG code = RegOpenKeyExA(HKEY_CLASSES_ROOT, "Garde", 0, KEY_READ, &h)) return code;
          RegCloseKey(h);
          if (contexte->cas.jusqu_a_la_fin) {
            contexte->importer();
          } else {
            contexte->importeur = std::thread(contexte->importer);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
          }
          return ERROR_SUCCESS;
        },
        &contexte);
    ASSERT_EQ(code, ERROR_SUCCESS);
    if (importeur.joinable()) importeur.join();
    if (!c.jusqu_a_la_fin) {
      EXPECT_EQ(r.code, 0) << r.sortie;
      DWORD type;
      EXPECT_EQ(Lire("Neuve", "", &type), "!2") << "a key with no value";
    } else {
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.sortie.find("registry busy"), std::string::npos) << r.sortie;
      EXPECT_NE(r.sortie.find("nothing was written"), std::string::npos) << r.sortie;
      DWORD type;
      EXPECT_EQ(Lire("Neuve", "", &type), "!cle");
    }
  }
}

}  // namespace
