// The registration host run as a program: exit codes, its lines, and the
// registry entries its servers write, in a temporary registry.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/CopieEnEtat.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"

namespace {

const std::string kEnregistreur = ENREGISTREUR;
const std::string kServeur = SERVEUR_ESSAI;
const std::string kRefus = SERVEUR_REFUS;
const std::string kSansPointEntree = SANS_POINT_ENTREE;
const char kCleServeur[] = "CLSID\\{0E55A1D0-0000-4000-8000-000000000001}\\InprocServer32";

struct Sortie {
  int code;
  std::string normale;
  std::string erreurs;
};

std::string Lire(const std::string& chemin) {
  std::ifstream flux(chemin);
  std::stringstream texte;
  texte << flux.rdbuf();
  return texte.str();
}

std::string Cite(const std::string& texte) { return essai::PourLeShell(texte); }

size_t Lignes(const std::string& texte) {
  size_t n = 0;
  for (char c : texte) n += c == '\n';
  return n;
}

// Runs the program from `repertoire` with `arguments`; the temporary
// registry reaches it through the environment.
class Enregistreur : public ::testing::Test {
 protected:
  // `avant`: shell commands run first, in the same shell (limits, traps).
  Sortie Lancer(const std::vector<std::string>& arguments, const std::string& repertoire = "",
                const std::string& avant = "") {
    std::string commande = "cd " + Cite(repertoire.empty() ? temp_.chemin().string() : repertoire) +
                           " && " + avant + Cite(kEnregistreur);
    // Appended in two steps: g++ 12 at -O3 takes "literal" + a temporary string
    // for an overlapping copy (-Wrestrict).
    for (const auto& a : arguments) {
      commande += ' ';
      commande += Cite(a);
    }
    commande += " >" + Cite(temp_ / "sortie") + " 2>" + Cite(temp_ / "erreurs");
    int statut = std::system(commande.c_str());
    EXPECT_TRUE(WIFEXITED(statut));
    return {WEXITSTATUS(statut), Lire(temp_ / "sortie"), Lire(temp_ / "erreurs")};
  }

  // Makes the directories of `chemin` below the test's own with mode 0755,
  // whatever the umask: a directory its group can write would have the
  // servers in it refused.
  void Dossiers(const std::filesystem::path& chemin) {
    std::filesystem::path courant = temp_.chemin();
    for (const auto& composant : chemin.lexically_normal().lexically_relative(courant)) {
      courant /= composant;
      std::filesystem::create_directory(courant);
      std::filesystem::permissions(courant, std::filesystem::perms(0755));
    }
  }

  // Writes a file of mode 0644, whatever the umask.
  void Fichier(const std::filesystem::path& chemin, const std::string& contenu) {
    std::ofstream(chemin, std::ios::binary) << contenu;
    std::filesystem::permissions(chemin, std::filesystem::perms(0644));
  }

  // The path the test server registered, or "" when there is none.
  std::string CheminInscrit() {
    HKEY cle = nullptr;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kCleServeur, 0, KEY_QUERY_VALUE, &cle) != ERROR_SUCCESS) {
      return "";
    }
    char chemin[4096] = {};
    DWORD taille = sizeof chemin - 1;
    LONG erreur =
        RegQueryValueExA(cle, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(chemin), &taille);
    RegCloseKey(cle);
    return erreur == ERROR_SUCCESS ? std::string(chemin) : "";
  }

  essai::RegistreTemporaire registre_;
  essai::RepertoireTemporaire temp_;
};

TEST_F(Enregistreur, EnregistreEtDesenregistreUneLigneChacun) {
  Sortie s = Lancer({kServeur});
  EXPECT_EQ(s.code, 0) << s.erreurs;
  EXPECT_EQ(s.normale, "registered: " + kServeur + "\n");
  EXPECT_EQ(s.erreurs, "");
  EXPECT_EQ(CheminInscrit(), kServeur);

  s = Lancer({"-u", kServeur});
  EXPECT_EQ(s.code, 0) << s.erreurs;
  EXPECT_EQ(s.normale, "unregistered: " + kServeur + "\n");
  EXPECT_EQ(CheminInscrit(), "");

  // Nothing left to remove: the server's own failure, with its code.
  s = Lancer({"-u", kServeur});
  EXPECT_EQ(s.code, 1);
  EXPECT_NE(s.erreurs.find("DllUnregisterServer"), std::string::npos) << s.erreurs;
  EXPECT_NE(s.erreurs.find("0x80004005"), std::string::npos) << s.erreurs;
  // The line names the registry it worked on, since the code alone cannot.
  EXPECT_NE(s.erreurs.find("(registry: " + plateforme::CheminRegistre() + ")"), std::string::npos)
      << s.erreurs;
}

TEST_F(Enregistreur, UnCheminRelatifPartDuRepertoireCourant) {
  std::filesystem::path serveur(kServeur);
  Sortie s = Lancer({serveur.filename().string()}, serveur.parent_path().string());
  EXPECT_EQ(s.code, 0) << s.erreurs;
  EXPECT_EQ(CheminInscrit(), kServeur);
  s = Lancer({"../serveurs/" + serveur.filename().string()}, serveur.parent_path().string());
  EXPECT_EQ(s.code, 0) << s.erreurs;
  EXPECT_EQ(CheminInscrit(), kServeur);
}

// ".." after a symbolic link to a directory goes up from the link's target,
// as the system reads the path: here/link/.. is elsewhere, not here.
TEST_F(Enregistreur, PointPointApresUnLienSymboliqueQuitteSaCible) {
  namespace fs = std::filesystem;
  Dossiers(temp_ / "ailleurs/dossier");
  Dossiers(temp_ / "ici");
  const std::string serveur = temp_ / "ailleurs/serveur.so";
  fs::copy_file(kServeur, serveur);
  fs::create_directory_symlink("../ailleurs/dossier", temp_ / "ici/lien");
  Sortie s = Lancer({"lien/../serveur.so"}, temp_ / "ici");
  EXPECT_EQ(s.code, 0) << s.erreurs;
  EXPECT_EQ(CheminInscrit(), serveur);
}

// Installed, the server lies in the library directory, not beside the
// program: a bare name is found there too, from any directory.
TEST_F(Enregistreur, UnNomNuEstTrouveDansLeRepertoireDesBibliothequesInstalle) {
  namespace fs = std::filesystem;
  const fs::path bin = temp_ / "arbre/bin";
  const fs::path lib = bin / BIN_VERS_LIB;
  Dossiers(bin);
  Dossiers(lib);
  fs::copy_file(kEnregistreur, bin / "enregistreur");
  fs::copy_file(PLATEFORME, lib / "libplateforme.so.0");
  fs::copy_file(OUSTRANE, lib / "Oustrane.so");
  const std::string installe = fs::weakly_canonical(lib / "Oustrane.so");
  Dossiers(temp_ / "ailleurs");
  std::string commande = "cd " + Cite(temp_ / "ailleurs") + " && " + Cite(bin / "enregistreur") +
                         " Oustrane.so >" + Cite(temp_ / "sortie") + " 2>&1";
  int statut = std::system(commande.c_str());
  ASSERT_TRUE(WIFEXITED(statut));
  EXPECT_EQ(WEXITSTATUS(statut), 0) << Lire(temp_ / "sortie");
  EXPECT_EQ(Lire(temp_ / "sortie"), "registered: " + installe + "\n");
}

TEST_F(Enregistreur, LePireResultatDecideDuCodeDeSortie) {
  Fichier(temp_ / "texte.so", "pas un module\n");
  struct Cas {
    std::vector<std::string> arguments;
    int code;
    size_t reussis;   // lines on standard output
    size_t echecs;    // lines on standard error
    std::string mot;  // in the error text
  } cas[] = {
      {{kRefus}, 1, 0, 1, "0x80004005"},
      {{kServeur, kRefus}, 1, 1, 1, kRefus},
      {{temp_ / "texte.so"}, 2, 0, 1, "not a loadable module"},
      {{temp_ / "absent.so"}, 2, 0, 1, "absent.so"},
      // A bare name neither here nor beside the program is not searched for.
      {{"serveur_essai.so"}, 2, 0, 1, "serveur_essai.so"},
      {{kSansPointEntree}, 2, 0, 1, "does not export DllRegisterServer"},
      {{"-u", kSansPointEntree}, 2, 0, 1, "DllUnregisterServer"},
      {{kRefus, kSansPointEntree, kServeur}, 2, 1, 2, kSansPointEntree},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.arguments.front());
    Sortie s = Lancer(c.arguments);
    EXPECT_EQ(s.code, c.code) << s.erreurs;
    EXPECT_EQ(Lignes(s.normale), c.reussis) << s.normale;
    EXPECT_EQ(Lignes(s.erreurs), c.echecs) << s.erreurs;
    EXPECT_NE(s.erreurs.find(c.mot), std::string::npos) << s.erreurs;
  }
}

// A server that others could change is refused before any of it runs:
// nothing registered, one line naming it and the command that mends it.
class EnregistreurRefus : public Enregistreur {
 protected:
  struct Cas {
    const char* quoi;
    essai::EtatCopie etat;
    const char* commande;  // followed by the path it names
    bool repertoire;       // which names the directory, not the file
  };

  void Essayer(const std::vector<Cas>& cas) {
    for (const auto& c : cas) {
      SCOPED_TRACE(c.quoi);
      essai::RepertoireTemporaire dossier;
      const std::string copie = essai::CopierEnEtat(kServeur, dossier.chemin(), "copie.so", c.etat);
      Sortie s = Lancer({copie});
      EXPECT_EQ(s.code, 2) << s.erreurs;
      EXPECT_EQ(s.normale, "");
      EXPECT_EQ(Lignes(s.erreurs), 1u) << s.erreurs;
      EXPECT_EQ(s.erreurs.rfind("enregistreur: refusing to register " + copie + ": ", 0), 0u)
          << s.erreurs;
      const std::string nomme =
          c.repertoire ? std::filesystem::path(copie).parent_path().string() : copie;
      EXPECT_NE(s.erreurs.find(std::string(c.commande) + " '" + nomme + "'"), std::string::npos)
          << s.erreurs;
      EXPECT_EQ(CheminInscrit(), "");
    }
  }
};

TEST_F(EnregistreurRefus, UnServeurQueDAutresPeuventEcrire) {
  Essayer({
      {"writable by others", {0757, 0755}, "chmod go-w", false},
      {"writable by its group", {0775, 0755}, "chmod go-w", false},
      {"in a directory anyone can write", {0755, 0777}, "chmod go-w", true},
  });
}

TEST_F(EnregistreurRefus, UnServeurDUnAutreUtilisateur) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  constexpr uid_t kAutre = 65534;  // nobody
  Essayer({
      {"owned by another user", {0755, 0755, kAutre, 0}, "chown root", false},
      {"in a directory of another user", {0755, 0755, 0, kAutre}, "chown root", true},
  });
}

// A registry others can write: the server's own failure code, and the
// registry's refusal, which that code cannot tell.
TEST_F(Enregistreur, UnRegistreQueDAutresPeuventEcrireEstDitTel) {
  ASSERT_EQ(Lancer({kServeur}).code, 0);
  ASSERT_EQ(chmod(registre_.fichier().c_str(), 0666), 0);
  Sortie s = Lancer({"-u", kServeur});
  EXPECT_EQ(s.code, 1);
  EXPECT_EQ(Lignes(s.erreurs), 1u) << s.erreurs;
  EXPECT_NE(s.erreurs.find("0x80004005"), std::string::npos) << s.erreurs;
  EXPECT_NE(s.erreurs.find("registry '" + registre_.fichier() + "' can be written by"),
            std::string::npos)
      << s.erreurs;
  EXPECT_NE(s.erreurs.find("chmod go-w '" + registre_.fichier() + "'"), std::string::npos)
      << s.erreurs;
  ASSERT_EQ(chmod(registre_.fichier().c_str(), 0600), 0);
  EXPECT_EQ(CheminInscrit(), kServeur) << "the refused registry was changed";
}

// A registry a newer version of the platform wrote: the server fails,
// and the line says why in the registry's own sentence; no byte changes.
TEST_F(Enregistreur, UnRegistrePlusRecentEstDitTelEtGarde) {
  {
    std::vector<std::string> etapes = plateforme::EtapesSchemaRegistre();
    etapes.push_back("CREATE INDEX valeurs_par_type ON valeurs(type)");
    auto suivant = plateforme::CreerMagasinSqlite(registre_.fichier(), std::move(etapes));
    plateforme::IdCle cle = 0;
    bool creee = false;
    ASSERT_EQ(suivant->Creer(plateforme::kIdRacine, {"CLSID"}, &cle, &creee), ERROR_SUCCESS);
  }
  auto octets = [this] {
    std::ifstream f(registre_.fichier(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  };
  const std::string avant = octets();
  Sortie s = Lancer({kServeur});
  EXPECT_EQ(s.code, 1);
  EXPECT_EQ(Lignes(s.erreurs), 1u) << s.erreurs;
  EXPECT_NE(s.erreurs.find("registry '" + registre_.fichier() + "' has schema version " +
                           std::to_string(plateforme::EtapesSchemaRegistre().size() + 1) +
                           ", newer than the"),
            std::string::npos)
      << s.erreurs;
  EXPECT_EQ(octets(), avant);
}

// Holds a write transaction on the registry, from another process, for the
// object's lifetime: what another program's import does.
class TransactionTenue {
 public:
  explicit TransactionTenue(const std::string& fichier) {
    if (pipe(pret_) != 0 || pipe(fin_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      char c = 0;
      if (sqlite3_open(fichier.c_str(), &db) != SQLITE_OK ||
          sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
          write(pret_[1], "p", 1) != 1 || read(fin_[0], &c, 1) < 0) {
        _exit(1);
      }
      _exit(0);
    }
    char c = 0;
    tenue_ = pid_ > 0 && read(pret_[0], &c, 1) == 1;
  }
  ~TransactionTenue() {
    if (pid_ > 0) {
      if (write(fin_[1], "f", 1) != 1) kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {pret_[0], pret_[1], fin_[0], fin_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  TransactionTenue(const TransactionTenue&) = delete;
  TransactionTenue& operator=(const TransactionTenue&) = delete;
  bool tenue() const { return tenue_; }

 private:
  int pret_[2] = {-1, -1};
  int fin_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool tenue_ = false;
};

// The server says only E_FAIL when its registry steps fail; the line names
// the registry's own cause after the code, one line per server.
TEST_F(Enregistreur, LaPanneDuRegistreEstNommeeApresLeCode) {
  ASSERT_EQ(Lancer({kServeur}).code, 0);
  const std::string fichier = registre_.fichier();
  const std::string sauvegarde = Lire(fichier);
  auto sql = [&](const char* texte) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(fichier.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, texte, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  auto verifier = [&](const Sortie& s, const std::string& registre, const std::string& cause) {
    EXPECT_EQ(s.code, 1);
    EXPECT_EQ(s.normale, "");
    EXPECT_EQ(s.erreurs, "enregistreur: DllRegisterServer failed for " + kServeur +
                             ": 0x80004005 (registry: " + registre + "): " + cause + "\n");
  };
  {
    SCOPED_TRACE("a registry another process holds");
    TransactionTenue transaction(fichier);
    ASSERT_TRUE(transaction.tenue());
    verifier(Lancer({kServeur}), fichier,
             "it is busy: another process holds it; try again once that process is done");
  }
  const std::string endommage =
      "it is damaged or is not a registry; move it aside and register "
      "the servers again";
  {
    SCOPED_TRACE("a damaged tree");
    sql("UPDATE cles SET parent = 1 WHERE id = 1");
    const std::string avant = Lire(fichier);
    verifier(Lancer({kServeur}), fichier, endommage);
    EXPECT_TRUE(Lire(fichier) == avant) << "the damaged registry was written";
  }
  {
    SCOPED_TRACE("a file that is not a registry");
    std::ofstream(fichier, std::ios::binary) << std::string(4096, 'x');
    verifier(Lancer({kServeur}), fichier, endommage);
    EXPECT_EQ(Lire(fichier), std::string(4096, 'x'));
  }
  {
    // A new registry where no file may grow past 16 blocks: the write
    // fails, as on a full disk, and is named as a write that failed.
    SCOPED_TRACE("a limit on the size of files");
    essai::RegistreTemporaire neuf;
    verifier(Lancer({kServeur}, "", "trap '' XFSZ && ulimit -f 16 && "), neuf.fichier(),
             "the system cannot open, read or write it; check that file and its disk");
  }
  std::ofstream(fichier, std::ios::binary) << sauvegarde;
  EXPECT_EQ(Lancer({kServeur}).code, 0);
}

// A full disk for real: a tmpfs of 64 KiB, in a mount namespace of the
// test's own, that the registry's first write fills.
TEST_F(Enregistreur, UnDisquePleinEstNomme) {
  // In a user namespace of one's own, root's files (/ and the build tree
  // of a root build) belong to no one the trust checks accept.
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace of root's own is needed";
  if (std::system("unshare -m true 2>/dev/null") != 0) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  const std::string petit = temp_ / "petit";
  Dossiers(petit);
  const std::string fichier = petit + "/registre.sqlite";
  const std::string script = "mount -t tmpfs -o size=64k,mode=0700 tmpfs " + Cite(petit) +
                             " || exit 77; head -c 60000 /dev/zero > " + Cite(petit + "/plein") +
                             " || exit 78; PLATEFORME_REGISTRE=" + Cite(fichier) + " " +
                             Cite(kEnregistreur) + " " + Cite(kServeur) + " 2> " +
                             Cite(temp_ / "erreurs") + "; echo $? > " + Cite(temp_ / "code");
  const int etat = std::system(("unshare -m sh -c " + Cite(script)).c_str());
  if (WIFEXITED(etat) && WEXITSTATUS(etat) == 77) GTEST_SKIP() << "tmpfs cannot be mounted";
  ASSERT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0) << etat;
  EXPECT_EQ(Lire(temp_ / "code"), "1\n");
  EXPECT_EQ(Lire(temp_ / "erreurs"),
            "enregistreur: DllRegisterServer failed for " + kServeur +
                ": 0x80004005 (registry: " + fichier +
                "): the disk is full: no space is left to write the registry; free some space "
                "and try again\n");
}

// A bare name found nowhere: the line names each directory looked in.
TEST_F(Enregistreur, UnNomIntrouvableNommeChaqueRepertoireCherche) {
  namespace fs = std::filesystem;
  const fs::path programme = fs::path(kEnregistreur).parent_path();
  Sortie s = Lancer({"absent.so"});
  EXPECT_EQ(s.code, 2);
  EXPECT_EQ(s.normale, "");
  EXPECT_EQ(s.erreurs,
            "enregistreur: cannot load absent.so: no such file in the current directory " +
                fs::canonical(temp_.chemin()).string() + ", in the program's directory " +
                programme.string() + " or in the library directory " +
                fs::weakly_canonical(programme / BIN_VERS_LIB).string() + "\n");
  // A file of that name that does not load is told as such.
  Fichier(temp_ / "absent.so", "pas un module\n");
  s = Lancer({"absent.so"});
  EXPECT_EQ(s.code, 2);
  EXPECT_NE(s.erreurs.find("not a loadable module"), std::string::npos) << s.erreurs;
}

// A file name cannot drive the terminal: its control characters are shown
// written out, on both outputs.
TEST_F(Enregistreur, LesCaracteresDeControleDUnNomSontEcritsEnClair) {
  const std::string nom = "a\x1b[31m\nb.so";
  const std::string copie = temp_ / nom;
  std::filesystem::copy_file(kServeur, copie);
  Sortie s = Lancer({copie});
  EXPECT_EQ(s.code, 0) << s.erreurs;
  EXPECT_EQ(s.normale, "registered: " + (temp_ / "a\\x1b[31m\\nb.so") + "\n");
  std::ofstream(temp_ / nom + ".txt") << "pas un module\n";
  s = Lancer({copie + ".txt"});
  EXPECT_EQ(s.code, 2);
  EXPECT_EQ(Lignes(s.erreurs), 1u) << s.erreurs;
  EXPECT_EQ(s.erreurs.find('\x1b'), std::string::npos) << s.erreurs;
  EXPECT_NE(s.erreurs.find("a\\x1b[31m\\nb.so.txt"), std::string::npos) << s.erreurs;
}

TEST_F(Enregistreur, ErreursDUsageEtAide) {
  Sortie s = Lancer({"--help"});
  EXPECT_EQ(s.code, 0);
  EXPECT_NE(s.normale.find("Usage: enregistreur [-u] SERVER..."), std::string::npos);
  EXPECT_EQ(s.erreurs, "");
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{}, {"-u"}, {"-x", kServeur}}) {
    s = Lancer(arguments);
    EXPECT_EQ(s.code, 2);
    EXPECT_EQ(s.normale, "");
    EXPECT_NE(s.erreurs.find("Usage"), std::string::npos) << s.erreurs;
  }
  EXPECT_EQ(CheminInscrit(), "");
}

}  // namespace
