// quelvar end to end: the built program, the built server registered with the
// built enregistreur in a registry of the test's own, files in a temporary
// directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/Surligneur.h"
#include "client/support/ComposantsFactices.h"
#include "client/support/Processus.h"
#include "support/RepertoireTemporaire.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUELVAR_SOUS_SANITIZER 1
#endif
#endif
#ifndef QUELVAR_SOUS_SANITIZER
#define QUELVAR_SOUS_SANITIZER 0
#endif

namespace {

namespace fs = std::filesystem;
using essai::EcrireFichier;
using essai::Executer;
using essai::Issue;
using essai::LireFichier;

const std::string kBinaires = QUELVAR_REPERTOIRE_BINAIRES;
const std::string kQuelvar = kBinaires + "/quelvar";
const std::string kEnregistreur = kBinaires + "/enregistreur";
const std::string kServeur = kBinaires + "/Oustrane.so";

// Every LF stored as CR LF, as the page is written.
std::string EnCrLf(const std::string& texte) {
  std::string resultat;
  for (char c : texte) {
    if (c == '\n') resultat.push_back('\r');
    resultat.push_back(c);
  }
  return resultat;
}

std::string Page(const std::string& titre, const std::string& corps) {
  return EnCrLf("<html>\n   <head>\n      <title>\n         " + titre +
                "\n      </title>\n   </head>\n   <body bgcolor=White>\n      <pre>\n" + corps +
                "      </pre>\n   </body>\n</html>\n");
}

// The body as the highlighter renders text (already read: CR LF as LF,
// nothing after 0x1A), with stand-ins that answer as the server does.
std::string Corps(const std::string& texte) {
  essai::ValidateurFactice validateur;
  essai::TraducteurFactice traducteur;
  TexteEnAttente attente(texte);
  std::string corps;
  while (!attente.Vide()) corps += ExtraireJeton(attente, &validateur, &traducteur);
  return corps;
}

class Quelvar : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& f : {kQuelvar, kEnregistreur, kServeur}) {
      if (!fs::exists(f)) FAIL() << f << " is missing from the build tree";
    }
  }

  // Registers the server (or the file given) in the test's registry.
  void Enregistrer(const std::string& serveur = kServeur) {
    Issue issue = Executer(kEnregistreur, {kEnregistreur, serveur}, dossier.chemin());
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }

  Issue Convertir(const std::string& source, const std::string& page, bool un_coeur = false) {
    return Executer(kQuelvar, {kQuelvar, source, page}, dossier.chemin(), un_coeur);
  }

  // Convertir with quelvar's address space limited to `octets`: its exit
  // code, a space, and what it wrote on standard error. The limit is set in
  // a child of the test, so that it holds for quelvar only.
  std::string ConvertirSousLimite(const std::string& source, const std::string& page,
                                  rlim_t octets) {
    const std::string rapport = dossier / "rapport";
    pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
      rlimit limite{octets, octets};
      setrlimit(RLIMIT_AS, &limite);
      Issue issue = Convertir(source, page);
      EcrireFichier(rapport, std::to_string(issue.code) + " " + issue.erreurs);
      _exit(0);
    }
    int etat = 0;
    waitpid(pid, &etat, 0);
    return LireFichier(rapport);
  }

  // One "quelvar: " line that names quoi, exit code 1.
  static void EchecSignale(const Issue& issue, const std::string& quoi) {
    EXPECT_EQ(issue.code, 1);
    EXPECT_TRUE(issue.sortie.empty());
    EXPECT_EQ(issue.erreurs.rfind("quelvar: ", 0), 0u) << issue.erreurs;
    EXPECT_EQ(std::count(issue.erreurs.begin(), issue.erreurs.end(), '\n'), 1) << issue.erreurs;
    EXPECT_NE(issue.erreurs.find(quoi), std::string::npos) << issue.erreurs;
  }

  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
};

struct Fixture {
  const char* nom;
  std::string source;  // bytes of the file
  std::string lu;      // what the text-mode reader makes of them
};

void PrintTo(const Fixture& f, std::ostream* os) { *os << f.nom; }

class Pages : public Quelvar, public ::testing::WithParamInterface<Fixture> {};

TEST_P(Pages, OctetPourOctet) {
  Enregistrer();
  const std::string source = dossier / "source.cpp";
  const std::string page = dossier / "page.html";
  EcrireFichier(source, GetParam().source);
  Issue issue = Convertir(source, page);
  EXPECT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(issue.erreurs, "");
  EXPECT_EQ(LireFichier(page), Page(page, Corps(GetParam().lu)));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Pages,
    ::testing::Values(Fixture{"Vide", "", ""},
                      Fixture{"Programme",
                              "#include <vector>\nint main() {\n  return a<<=b && c;\n}\n",
                              "#include <vector>\nint main() {\n  return a<<=b && c;\n}\n"},
                      Fixture{"CrLf", "int x;\r\n\r\n  y\r\n", "int x;\n\n  y\n"},
                      Fixture{"CrSeulGarde", "a\rb\n", "a\rb\n"},
                      Fixture{"DerniereLigneSansLf", "if\nx", "if\nx\n"},
                      Fixture{"CtrlZTermine",
                              "a\n\x1A"
                              "b\nc\n",
                              "a\n"},
                      Fixture{"Accents",
                              "// \xC9t\xE9 \xAB"
                              "ch\xE2teau\xBB \xF9\x80 \xE7\n",
                              "// \xC9t\xE9 \xAB"
                              "ch\xE2teau\xBB \xF9\x80 \xE7\n"}),
    [](const ::testing::TestParamInfo<Fixture>& info) { return info.param.nom; });

TEST_F(Quelvar, PageDeReference) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  const std::string page = dossier / "a&b.html";
  EcrireFichier(source, "#include <map>\nint x;\n");
  ASSERT_EQ(Convertir(source, page).code, 0);
  // Written out once, so that the stand-ins cannot hide a shared mistake.
  EXPECT_EQ(LireFichier(page),
            "<html>\r\n   <head>\r\n      <title>\r\n         " + page +
                "\r\n      </title>\r\n   </head>\r\n   <body bgcolor=White>\r\n      <pre>\r\n"
                "<font color=Blue>#include</font> &lt;map&gt;\r\n"
                "<font color=#ff6633>int</font> x;\r\n"
                "      </pre>\r\n   </body>\r\n</html>\r\n");
}

TEST_F(Quelvar, PageVideDeHuitOctetsDeTitre) {
  Enregistrer();
  const std::string source = dossier / "vide.cpp";
  EcrireFichier(source, "");
  fs::current_path(dossier.chemin());
  Issue issue = Executer(kQuelvar, {kQuelvar, source, "abc.html"}, dossier.chemin());
  EXPECT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(LireFichier(dossier / "abc.html").size(), 154u);
}

// A source of many lines, with every kind of token, long enough for the
// threads to overtake one another.
std::string GrandeSource() {
  std::string texte;
  for (int i = 0; i < 3000; ++i) {
    texte += "#define M" + std::to_string(i) + " (a<<" + std::to_string(i % 7) + ")\n";
    texte += "   static_cast<int>(x_" + std::to_string(i) + ") && \xE9t\xE9; // if\t\n";
  }
  return texte;
}

TEST_F(Quelvar, MemePageSurUnSeulCoeur) {
  Enregistrer();
  const std::string source = dossier / "grande.cpp";
  EcrireFichier(source, GrandeSource());
  const std::string page = dossier / "page.html";
  const std::string attendu = Page(page, Corps(GrandeSource()));
  for (bool un_coeur : {false, true, true}) {
    Issue issue = Convertir(source, page, un_coeur);
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_EQ(LireFichier(page), attendu) << (un_coeur ? "one core" : "all cores");
  }
}

TEST_F(Quelvar, Usage) {
  const std::string page = dossier / "page.html";
  const std::vector<std::vector<std::string>> lignes = {
      {"./mon quelvar"}, {"qv", "a.cpp"}, {"qv", "a.cpp", page, "c"}};
  for (const auto& argv : lignes) {
    Issue issue = Executer(kQuelvar, argv, dossier.chemin());
    EXPECT_EQ(issue.code, 255);
    EXPECT_EQ(issue.sortie, "");
    EXPECT_EQ(issue.erreurs,
              "Usage: " + argv[0] +
                  " FichEntree.cpp FichSortie.html\n"
                  "Produit une version HTML (2e param) d'un fichier CPP (1er param)\n");
  }
  EXPECT_FALSE(fs::exists(page));
}

TEST_F(Quelvar, SourceIllisibleLaissePageIntacte) {
  Enregistrer();
  const std::string page = dossier / "page.html";
  fs::create_directory(dossier / "un_dossier");
  std::vector<std::string> sources = {dossier / "absent.cpp", dossier / "un_dossier"};
  if (geteuid() != 0) {  // root reads whatever the mode says
    EcrireFichier(dossier / "interdit.cpp", "int x;\n");
    fs::permissions(dossier / "interdit.cpp", fs::perms::none);
    sources.push_back(dossier / "interdit.cpp");
  }
  for (const std::string& source : sources) {
    EcrireFichier(page, "avant");
    Issue issue = Convertir(source, page);
    EchecSignale(issue, "'" + source + "'");
    EXPECT_EQ(LireFichier(page), "avant");
  }
  fs::remove(page);
  EchecSignale(Convertir(dossier / "absent.cpp", page), "absent.cpp");
  EXPECT_FALSE(fs::exists(page));
}

TEST_F(Quelvar, ErreurDeLectureSignaleeApresLaPage) {
  Enregistrer();
  // Opens, then fails on the first read (nothing is mapped at address 0).
  const std::string page = dossier / "page.html";
  Issue issue = Convertir("/proc/self/mem", page);
  EchecSignale(issue, "'/proc/self/mem'");
  EXPECT_EQ(LireFichier(page), Page(page, ""));
}

// A named pipe whose writer is done before the reader could open it again:
// its text must still be read. The writer opens when quelvar first opens
// the pipe, writes everything and closes. Should quelvar open it a second
// time, nobody would write any more: the guard then opens and closes it so
// that the run ends (with an empty page) instead of waiting forever.
TEST_F(Quelvar, SourceTubeNommeLueUneSeuleFois) {
  Enregistrer();
  const std::string tube = dossier / "tube.cpp";
  const std::string page = dossier / "page.html";
  ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
  const std::string texte = "#include <map>\nint x;\n";
  std::thread ecrivain([&] {
    int fd = open(tube.c_str(), O_WRONLY);
    if (fd < 0) return;
    EXPECT_EQ(write(fd, texte.data(), texte.size()), static_cast<ssize_t>(texte.size()));
    close(fd);
  });
  std::mutex verrou;
  std::condition_variable fin;
  bool termine = false;
  std::thread garde([&] {
    std::unique_lock<std::mutex> l(verrou);
    if (fin.wait_for(l, std::chrono::seconds(30), [&] { return termine; })) return;
    int fd = open(tube.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
  });
  Issue issue = Convertir(tube, page);
  {
    std::lock_guard<std::mutex> l(verrou);
    termine = true;
  }
  fin.notify_one();
  garde.join();
  ecrivain.join();
  EXPECT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(LireFichier(page), Page(page, Corps(texte)));
}

TEST_F(Quelvar, PageImpossibleACreerOuAEcrire) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  for (const std::string& page : {dossier / "pas/de/dossier.html", std::string("/dev/full")}) {
    Issue issue = Convertir(source, page);
    EchecSignale(issue, "'" + page + "'");
  }
  EXPECT_NE(Convertir(source, "/dev/full").erreurs.find("No space left on device"),
            std::string::npos);
}

// A page on a pipe whose reader leaves after the first byte: the writes
// after that fail like any other, with the message and exit code 1. The
// source is larger than a pipe holds, so that some writes come after.
TEST_F(Quelvar, PageSurUnTubeAbandonne) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  const std::string page = dossier / "page.html";
  EcrireFichier(source, std::string(1 << 20, 'x') + "\n");
  ASSERT_EQ(mkfifo(page.c_str(), 0600), 0);
  std::thread lecteur([&] {
    int fd = open(page.c_str(), O_RDONLY);
    if (fd < 0) return;
    char octet;
    EXPECT_EQ(read(fd, &octet, 1), 1);
    close(fd);
  });
  Issue issue = Convertir(source, page);
  lecteur.join();
  EchecSignale(issue, "cannot write '" + page + "'");
}

TEST_F(Quelvar, PageQuiSeraitLaSourceRefusee) {
  Enregistrer();
  fs::create_directory(dossier / "d");
  const std::string source = dossier / "d/s.cpp";
  const std::string contenu = "int x;\n";
  EcrireFichier(source, contenu);
  fs::create_symlink(source, dossier / "lien.html");
  fs::create_hard_link(source, dossier / "dur.html");
  for (const std::string& page :
       {source, dossier / "d/../d/./s.cpp", dossier / "lien.html", dossier / "dur.html"}) {
    EchecSignale(Convertir(source, page), "'" + source + "'");
    EXPECT_EQ(LireFichier(source), contenu) << page;
  }
}

TEST_F(Quelvar, ComposantIntrouvable) {
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  // Not registered at all.
  Issue issue = Convertir(source, page);
  EchecSignale(issue, "ValidationMotsCles");
  EXPECT_NE(issue.erreurs.find("0x80040154"), std::string::npos) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("enregistreur Oustrane.so"), std::string::npos) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("(registry '" + registre.fichier() + "')"), std::string::npos)
      << issue.erreurs;
  EXPECT_EQ(LireFichier(page), Page(page, ""));
  // Registered, then the file gone.
  const std::string copie = dossier / "Oustrane.so";
  fs::copy_file(kServeur, copie);
  Enregistrer(copie);
  fs::remove(copie);
  issue = Convertir(source, page);
  EchecSignale(issue, "ValidationMotsCles");
  EXPECT_NE(issue.erreurs.find("0x800401F8"), std::string::npos) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("file is missing"), std::string::npos) << issue.erreurs;
}

TEST_F(Quelvar, RegistreIlliblePasConfonduAvecUnServeurNonEnregistre) {
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  // A registry file that is not a registry: registering again cannot help,
  // so the message names the file instead.
  EcrireFichier(registre.fichier(), std::string(4096, 'x'));
  Issue issue = Convertir(source, page);
  EchecSignale(issue, "ValidationMotsCles");
  EXPECT_NE(issue.erreurs.find("0x80040150"), std::string::npos) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("'" + registre.fichier() + "' cannot be read"), std::string::npos)
      << issue.erreurs;
  EXPECT_EQ(issue.erreurs.find("register the component server first"), std::string::npos)
      << issue.erreurs;
}

TEST_F(Quelvar, MemoireEpuiseeSignaleeSansBlocage) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || QUELVAR_SOUS_SANITIZER
  GTEST_SKIP() << "sanitizers need more address space than the limit leaves";
#endif
  Enregistrer();
  // One line far larger than what the limited address space can copy a few
  // times over: some thread runs out of memory, and it must be reported.
  const std::string source = dossier / "enorme.cpp";
  EcrireFichier(source, std::string(96 << 20, 'a') + "\n");
  const std::string page = dossier / "page.html";
  const std::string issue = ConvertirSousLimite(source, page, 256u << 20);
  EXPECT_EQ(issue.rfind("1 quelvar: out of memory", 0), 0u) << issue;
}

// Under every address-space limit of a sweep across the ones where start-up
// runs short (threads, the registry, the server's load), quelvar either
// converts or fails with its one message, and blames neither the registry
// nor the server for memory it lacked; it never aborts. Below the sweep the
// loader itself cannot start it.
TEST_F(Quelvar, EspaceLimiteEchecHonnete) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || QUELVAR_SOUS_SANITIZER
  GTEST_SKIP() << "sanitizers need more address space than the limits leave";
#endif
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "#include <map>\nint x;\n");
  const std::string page = dossier / "page.html";
  for (rlim_t kio = 16 << 10; kio <= 96 << 10; kio += 512) {
    const std::string issue = ConvertirSousLimite(source, page, kio << 10);
    SCOPED_TRACE(std::to_string(kio) + " KiB: " + issue);
    if (issue.rfind("127 ", 0) == 0 &&
        issue.find("error while loading shared libraries") != std::string::npos) {
      continue;
    }
    if (issue.rfind("0 ", 0) == 0) {
      EXPECT_EQ(LireFichier(page), Page(page, Corps("#include <map>\nint x;\n")));
      continue;
    }
    ASSERT_EQ(issue.rfind("1 quelvar: ", 0), 0u);
    EXPECT_EQ(std::count(issue.begin(), issue.end(), '\n'), 1);
    EXPECT_EQ(issue.find("cannot be read"), std::string::npos);
    EXPECT_EQ(issue.find("cannot be loaded"), std::string::npos);
  }
}

}  // namespace
