// quelvar end to end: the built program, the built server registered with the
// built enregistreur in a registry of the test's own, files in a temporary
// directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "client/Surligneur.h"
#include "client/support/ComposantsFactices.h"
#include "client/support/Processus.h"
#include "plateforme/registre.h"
#include "support/PageAttendue.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"
#include "support/VariableTemporaire.h"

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
const std::string kEcritures = kBinaires + "/Ecritures.so";

using essai::PageAttendue;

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

  Issue Convertir(const std::string& source, const std::string& page,
                  essai::Coeurs coeurs = essai::Coeurs::Tous) {
    return Executer(kQuelvar, {kQuelvar, source, page}, dossier.chemin(), coeurs);
  }

  // Convertir with quelvar's address space limited to `octets`: its exit
  // code (-1 and "signal N" when a signal ended it), a space, and what it
  // wrote on standard error. The limit is set in a child of the test, so
  // that it holds for quelvar only.
  std::string ConvertirSousLimite(const std::string& source, const std::string& page,
                                  rlim_t octets) {
    const std::string rapport = dossier / "rapport";
    pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
      rlimit limite{octets, octets};
      setrlimit(RLIMIT_AS, &limite);
      Issue issue = Convertir(source, page);
      const std::string signal =
          issue.signal != 0 ? "signal " + std::to_string(issue.signal) + " " : "";
      EcrireFichier(rapport, std::to_string(issue.code) + " " + signal + issue.erreurs);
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

  // The names in repertoire, but the output files of a running child.
  static std::set<std::string> Entrees(const std::string& repertoire) {
    std::set<std::string> noms;
    for (const auto& entree : fs::directory_iterator(repertoire)) {
      const std::string nom = entree.path().filename().string();
      if (nom != ".stdout" && nom != ".stderr") noms.insert(nom);
    }
    return noms;
  }

  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
};

// A source and the body of its page, written out here: no code under test
// makes the expected text. Keywords in orange, directives in blue, and the
// bytes HTML cannot carry as entities; a byte from 128 up that the table
// lacks (0xF9, 0x80) gives nothing. The body is given with LF; the page
// stores CR LF.
struct Fixture {
  const char* nom;
  std::string source;  // bytes of the file
  std::string corps;   // the page's body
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
  EXPECT_EQ(LireFichier(page), PageAttendue(page, GetParam().corps));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Pages,
    ::testing::Values(
        Fixture{"Vide", "", ""},
        Fixture{"Programme", "#include <vector>\nint main() {\n  return a<<=b && c;\n}\n",
                "<font color=Blue>#include</font> &lt;vector&gt;\n"
                "<font color=#ff6633>int</font> main() {\n"
                "  <font color=#ff6633>return</font> a&lt;&lt;=b &amp;&amp; c;\n"
                "}\n"},
        // Text mode: CR LF reads as LF, a lone CR stays, the last line gets
        // its LF; the mark 0x1A as the file's last byte hides nothing, so no
        // line about it (test_messages.cc has the others).
        Fixture{"CrLf", "int x;\r\n\r\n  y\r\n", "<font color=#ff6633>int</font> x;\n\n  y\n"},
        Fixture{"CrSeulGarde", "a\rb\n", "a\rb\n"},
        Fixture{"DerniereLigneSansLf", "if\nx", "<font color=#ff6633>if</font>\nx\n"},
        Fixture{"CtrlZFinal", "a\n\x1A", "a\n"},
        Fixture{"Accents",
                "// \xC9t\xE9 \xAB"
                "ch\xE2teau\xBB \xF9\x80 \xE7\n",
                "// &Eacute;t&eacute; &laquo;ch&acirc;teau&raquo;  &ccedil;\n"}),
    [](const ::testing::TestParamInfo<Fixture>& info) { return info.param.nom; });

TEST_F(Quelvar, PageDeReference) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  const std::string page = dossier / "a&b.html";
  EcrireFichier(source, "#include <map>\nint x;\n");
  ASSERT_EQ(Convertir(source, page).code, 0);
  // Written out once, so that the stand-ins cannot hide a shared mistake.
  EXPECT_EQ(LireFichier(page), PageAttendue(dossier.chemin().string() + "/a&amp;b.html",
                                            "<font color=Blue>#include</font> &lt;map&gt;\n"
                                            "<font color=#ff6633>int</font> x;\n"));
}

// A '<' in the page path would open a tag in the title (end it, start a
// script), a '&' an entity (a page named "a&lt;b.html" would show as
// "a<b.html"): they are written "&lt;" and "&amp;", and everything else,
// the directories included, stays as given.
TEST_F(Quelvar, TitreSansBalise) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  fs::create_directories(dossier / "d</title><script>alert(1)<");
  const struct {
    std::string nom, titre;
  } cas[] = {
      {"d</title><script>alert(1)</a&b<>.html",
       "d&lt;/title>&lt;script>alert(1)&lt;/a&amp;b&lt;>.html"},
      {"a&lt;b.html", "a&amp;lt;b.html"},
      {"a&#60;&amp;b>.html", "a&amp;#60;&amp;amp;b>.html"},
  };
  for (const auto& c : cas) {
    const std::string page = dossier / c.nom;
    ASSERT_EQ(Convertir(source, page).code, 0) << c.nom;
    EXPECT_EQ(LireFichier(page),
              PageAttendue(dossier.chemin().string() + "/" + c.titre, Corps("int x;\n")))
        << c.nom;
  }
}

// A path's control bytes are shown escaped in the message, which stays one
// line and carries no byte that a terminal would act on.
TEST_F(Quelvar, OctetsDeControleEchappes) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  // C0 controls, DEL, and the C1 controls CSI and OSC in UTF-8.
  const std::string nom =
      "a\nb\x1b]0;titre\x07\x7f\t\r\xC2\x9B"
      "2J\xC2\x9D"
      "0;t\xC2\x9C.cpp";
  const std::string vu =
      "a\\nb\\x1b]0;titre\\x07\\x7f\\t\\r\\xc2\\x9b2J\\xc2\\x9d0;t\\xc2\\x9c.cpp";
  struct Cas {
    std::string source, page, message;
  } cas[] = {
      {dossier / nom, dossier / "page.html", "cannot read '" + dossier / vu + "'"},
      {source, dossier / (nom + "/page.html"),
       "cannot create '" + dossier / (vu + "/page.html") + "'"},
  };
  for (const Cas& c : cas) {
    Issue issue = Convertir(c.source, c.page);
    EchecSignale(issue, c.message);
    for (char octet : issue.erreurs) {
      EXPECT_TRUE(octet == '\n' || (octet >= 0x20 && octet != 0x7f)) << issue.erreurs;
    }
  }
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
  const std::string attendu = PageAttendue(page, Corps(GrandeSource()));
  for (essai::Coeurs coeurs : {essai::Coeurs::Tous, essai::Coeurs::UnSeul, essai::Coeurs::UnSeul}) {
    Issue issue = Convertir(source, page, coeurs);
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_EQ(LireFichier(page), attendu)
        << (coeurs == essai::Coeurs::UnSeul ? "one core" : "all cores");
  }
}

TEST_F(Quelvar, Usage) {
  const std::string page = dossier / "page.html";
  const std::vector<std::vector<std::string>> lignes = {
      {"./mon quelvar"},
      {"qv", "a.cpp"},
      {"qv", "a.cpp", page, "c"},
      // The one option, with the wrong number of paths or after them.
      {"qv", "--utf8"},
      {"qv", "--utf8", "a.cpp"},
      {"qv", "--utf8", "a.cpp", page, "c"},
      {"qv", "a.cpp", "--utf8"},
      {"qv", "a.cpp", page, "--utf8"},
      {"qv", "--utf8", "--utf8", page},
      // The page options: too few paths, an option after a path or twice.
      {"qv", "--lignes", "--syntaxe", "--html5", "a.cpp"},
      {"qv", "--syntaxe", "a.cpp", "--lignes", page},
      {"qv", "--lignes", "a.cpp", page, "--html5"},
      {"qv", "--html5", "--utf8", "--html5", "a.cpp", page},
      // Any other option.
      {"qv", "--Lignes", "a.cpp", page},
      {"qv", "--html", "a.cpp", page},
      {"qv", "--utf-8", "a.cpp", page},
      {"qv", "-u", "a.cpp", page},
      {"qv", "--aide", "a.cpp"},
      {"qv", "a.cpp", "--"},
      {"qv", "--", "a.cpp", page}};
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

// In the default mode, a source that holds a well-formed multi-byte UTF-8
// sequence gets its Windows-1252 page all the same, and one line that
// points to --utf8; an ASCII or Windows-1252 source gets none.
struct CasIndice {
  const char* nom;
  std::string source;
  bool indice;
};

void PrintTo(const CasIndice& cas, std::ostream* os) { *os << cas.nom; }

class IndiceUtf8 : public Quelvar, public ::testing::WithParamInterface<CasIndice> {};

TEST_P(IndiceUtf8, UneLigneSeulementPourUnSourceUtf8) {
  Enregistrer();
  const std::string source = dossier / "-s\xC3\xA9.cpp";
  EcrireFichier(source, GetParam().source);
  const std::string page = dossier / "page.html";
  Issue issue = Convertir(source, page);
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_TRUE(LireFichier(page) == PageAttendue(page, Corps(GetParam().source)));
  EXPECT_EQ(issue.erreurs, GetParam().indice ? "quelvar: '" + source +
                                                   "' looks like UTF-8; quelvar --utf8 shows its "
                                                   "characters\n"
                                             : "");
}

INSTANTIATE_TEST_SUITE_P(
    Cas, IndiceUtf8,
    ::testing::Values(
        CasIndice{"Ascii", "int main() { return 0; }\n", false}, CasIndice{"Vide", "", false},
        CasIndice{"Windows1252", "// R\xE9ussite g\xE9n\xE9rale \x93quoted\x94 \x80\n", false},
        CasIndice{"Francais", "// R\xC3\xA9ussite\n", true},
        CasIndice{"ChinoisLoinDuDebut", std::string(5000, '\n') + "// \xE4\xB8\xAD\n", true},
        CasIndice{"Emoji", "x; // \xF0\x9F\x98\x80\n", true},
        CasIndice{"MarqueSeule", "\xEF\xBB\xBFint x;\n", true}),
    [](const ::testing::TestParamInfo<CasIndice>& info) { return info.param.nom; });

// quelvar --utf8 with both servers registered: each page byte for byte, as
// written here rather than through a stand-in, and nothing on standard error.
struct CasUtf8 {
  const char* nom;
  std::string source;
  std::string corps;
};

void PrintTo(const CasUtf8& cas, std::ostream* os) { *os << cas.nom; }

class PagesUtf8 : public Quelvar, public ::testing::WithParamInterface<CasUtf8> {};

TEST_P(PagesUtf8, OctetPourOctet) {
  Enregistrer();
  Enregistrer(kEcritures);
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, GetParam().source);
  const std::string page = dossier / "page.html";
  Issue issue = Executer(kQuelvar, {kQuelvar, "--utf8", source, page}, dossier.chemin());
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(issue.erreurs, "");
  EXPECT_EQ(LireFichier(page), PageAttendue(page, GetParam().corps));
}

INSTANTIATE_TEST_SUITE_P(
    Cas, PagesUtf8,
    ::testing::Values(
        CasUtf8{
            "Francais",
            "// R\xC3\xA9ussite g\xC3\xA9n\xC3\xA9rale \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D "
            "\xE2\x82\xAC \xC5\x93 \xC2\xABok\xC2\xBB\n",
            "// R&eacute;ussite g&eacute;n&eacute;rale &#8212; &#8220;quoted&#8221; &#8364; &#339; "
            "&laquo;ok&raquo;\n"},
        CasUtf8{"Grec", "int \xCE\xB1\xCE\xB2 = 1; // \xCE\xBA\xCF\x8C\xCF\x83\xCE\xBC\xCE\xB5\n",
                "<font color=#ff6633>int</font> &#945;&#946; = 1; // "
                "&#954;&#972;&#963;&#956;&#949;\n"},
        CasUtf8{"Chinois", "// \xE4\xB8\xAD\xE6\x96\x87\n", "// &#20013;&#25991;\n"},
        CasUtf8{"Emoji", "return 0; // \xF0\x9F\x98\x80",
                "<font color=#ff6633>return</font> 0; // &#128512;\n"},
        CasUtf8{
            "Invalides", "x = \xE9t\xE9 \x80\xC3; // \xED\xA0\x80 \xC0\xAF\x81\n",
            "x = &eacute;t&eacute; &#8364;&#195;; // &#237;&#160;&#8364; &Agrave;&#175;&#129;\n"},
        CasUtf8{"MarqueAvantInclude", "\xEF\xBB\xBF#include <x>\r\nint y;\r\n",
                "<font color=Blue>#include</font> &lt;x&gt;\n<font color=#ff6633>int</font> y;\n"}),
    [](const ::testing::TestParamInfo<CasUtf8>& info) { return info.param.nom; });

TEST_F(Quelvar, SourceAsciiMemePageDansLesDeuxModes) {
  Enregistrer();
  Enregistrer(kEcritures);
  const std::string page = dossier / "page.html";
  for (const std::string& source :
       {std::string(QUELVAR_REPERTOIRE_SOURCES) + "/client/PageProvisoire.cc",
        std::string(QUELVAR_REPERTOIRE_SOURCES) + "/plateforme/include/plateforme/com.h"}) {
    const std::string texte = LireFichier(source);
    ASSERT_TRUE(std::all_of(texte.begin(), texte.end(), [](char c) { return (c & 0x80) == 0; }))
        << source << " is no longer pure ASCII: pick another sample";
    ASSERT_EQ(Convertir(source, page).code, 0);
    const std::string defaut = LireFichier(page);
    Issue issue = Executer(kQuelvar, {kQuelvar, "--utf8", source, page}, dossier.chemin());
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_TRUE(LireFichier(page) == defaut) << source;
  }
}

TEST_F(Quelvar, Utf8SansLeSecondServeur) {
  // Oustrane alone: the default mode works, --utf8 says what to register.
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  ASSERT_EQ(Convertir(source, page).code, 0);
  fs::remove(page);
  Issue issue = Executer(kQuelvar, {kQuelvar, "--utf8", source, page}, dossier.chemin());
  EchecSignale(issue, "TraductionUnicodeHtml");
  EXPECT_NE(issue.erreurs.find("0x80040154"), std::string::npos) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("enregistreur Ecritures.so"), std::string::npos) << issue.erreurs;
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

TEST_F(Quelvar, ErreurDeLectureSignaleeSansCreerLaPage) {
  Enregistrer();
  // Opens, then fails on the first read (nothing is mapped at address 0).
  const std::string page = dossier / "page.html";
  Issue issue = Convertir("/proc/self/mem", page);
  EchecSignale(issue, "'/proc/self/mem'");
  EXPECT_FALSE(fs::exists(page));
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
  EXPECT_EQ(LireFichier(page), PageAttendue(page, Corps(texte)));
}

TEST_F(Quelvar, PageImpossibleACreerOuAEcrire) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  std::vector<std::string> pages = {dossier / "pas/de/dossier.html", "/dev/full"};
  // A page the user may not write is not replaced either (root may).
  const std::string protegee = dossier / "protegee.html";
  EcrireFichier(protegee, "avant");
  ASSERT_EQ(chmod(protegee.c_str(), 0444), 0);
  if (geteuid() != 0) pages.push_back(protegee);
  for (const std::string& page : pages) {
    Issue issue = Convertir(source, page);
    EchecSignale(issue, "'" + page + "'");
  }
  EXPECT_EQ(LireFichier(protegee), "avant");
  EXPECT_NE(Convertir(source, "/dev/full").erreurs.find("No space left on device"),
            std::string::npos);
}

// A page on a pipe whose reader leaves after the first byte: the run ends
// as a filter's does (cat, grep), without a message, by SIGPIPE, or with
// exit code 1 where quelvar was started with SIGPIPE ignored. The source is
// larger than a pipe holds, so that some writes come after.
TEST_F(Quelvar, PageSurUnTubeAbandonne) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  const std::string page = dossier / "page.html";
  EcrireFichier(source, std::string(1 << 20, 'x') + "\n");
  ASSERT_EQ(mkfifo(page.c_str(), 0600), 0);
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "SIGPIPE ignored" : "SIGPIPE as it comes");
    std::thread lecteur([&] {
      int fd = open(page.c_str(), O_RDONLY);
      if (fd < 0) return;
      char octet;
      EXPECT_EQ(read(fd, &octet, 1), 1);
      close(fd);
    });
    essai::Lancement lancement;
    lancement.sigpipe_ignore = ignore;
    Issue issue = essai::Attendre(
        essai::Lancer(kQuelvar, {kQuelvar, source, page}, dossier.chemin(), lancement),
        dossier.chemin());
    lecteur.join();
    EXPECT_EQ(issue.erreurs, "");
    EXPECT_EQ(issue.signal, ignore ? 0 : SIGPIPE);
    EXPECT_EQ(issue.code, ignore ? 1 : -1);
  }
}

// Opens the named pipe for writing once its reader has opened it, within
// half a minute; -1 when no reader came.
int OuvrirQuandLu(const std::string& tube) {
  for (int essai = 0; essai < 3000; ++essai) {
    int fd = open(tube.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) return fd;
    if (errno != ENXIO) return -1;
    usleep(10000);
  }
  return -1;
}

// Whatever fails once the page was looked at (the source, the components,
// the disk's room for the file, a signal that ends the run), the page keeps
// every byte and its mode, and the temporary file is gone.
struct Panne {
  const char* nom;
  const char* source;   // in the test's directory, or absolute
  const char* message;  // named by the one line of an exit 1; "" for a signal
  bool sans_composant = false;
  int signal = 0;         // sent mid-run; the source is then a pipe kept open
  rlim_t taille_max = 0;  // RLIMIT_FSIZE, when > 0
};

void PrintTo(const Panne& p, std::ostream* os) { *os << p.nom; }

class Pannes : public Quelvar, public ::testing::WithParamInterface<Panne> {};

TEST_P(Pannes, PageIntacteSansFichierProvisoire) {
  const Panne& panne = GetParam();
  Enregistrer();
  EcrireFichier(dossier / "s.cpp", "#include <map>\nint x;\n");
  EcrireFichier(dossier / "grande.cpp", GrandeSource());
  fs::create_directory(dossier / "un_dossier");
  ASSERT_EQ(mkfifo((dossier / "tube.cpp").c_str(), 0600), 0);
  const std::string page = dossier / "page.html";
  const std::string avant("<p>avant</p>\r\n\0\xE9", 16);
  EcrireFichier(page, avant);
  ASSERT_EQ(chmod(page.c_str(), 0640), 0);
  const std::set<std::string> entrees = Entrees(dossier.chemin());

  essai::RepertoireTemporaire vide;
  std::optional<essai::VariableTemporaire> sans_registre;
  if (panne.sans_composant) {
    sans_registre.emplace("PLATEFORME_REGISTRE", (vide / "registre.sqlite").c_str());
  }
  const std::string source = panne.source[0] == '/' ? panne.source : dossier / panne.source;
  essai::Lancement lancement;
  lancement.taille_fichier_max = panne.taille_max;
  const pid_t pid = essai::Lancer(kQuelvar, {kQuelvar, source, page}, dossier.chemin(), lancement);
  int ecrivain = -1;
  if (panne.signal != 0) {
    // The run is under way once the reader has the pipe: the temporary
    // file is there (unnamed, where the file system allows it), and stays
    // while the pipe is open.
    ecrivain = OuvrirQuandLu(source);
    EXPECT_GE(ecrivain, 0);
    EXPECT_EQ(write(ecrivain, "int x;\n", 7), 7);
    EXPECT_LE(Entrees(dossier.chemin()).size(), entrees.size() + 1);
    kill(pid, panne.signal);
  }
  Issue issue = essai::Attendre(pid, dossier.chemin());
  if (ecrivain >= 0) close(ecrivain);

  if (panne.signal != 0) {
    EXPECT_EQ(issue.signal, panne.signal) << issue.erreurs;
  } else {
    EchecSignale(issue, panne.message);
  }
  EXPECT_EQ(LireFichier(page), avant);
  struct stat etat;
  ASSERT_EQ(stat(page.c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 07777, 0640u);
  EXPECT_EQ(Entrees(dossier.chemin()), entrees);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Pannes,
    ::testing::Values(Panne{"SourceQuiEchoueALaLecture", "/proc/self/mem", "'/proc/self/mem'"},
                      Panne{"SourceDossier", "un_dossier", "Is a directory"},
                      Panne{"SourceAbsente", "absente.cpp", "No such file or directory"},
                      Panne{"AucunComposant", "s.cpp", "ValidationMotsCles", true},
                      Panne{"Sigterm", "tube.cpp", "", false, SIGTERM},
                      Panne{"Sigint", "tube.cpp", "", false, SIGINT},
                      Panne{"Sighup", "tube.cpp", "", false, SIGHUP},
                      Panne{"TailleDeFichierLimitee", "grande.cpp", "page.html': File too large",
                            false, 0, 64 << 10}),
    [](const ::testing::TestParamInfo<Panne>& info) { return info.param.nom; });

// A full disk (a tmpfs of 64 KiB, in a mount namespace of the test's own, so
// that nothing outside sees it): the write fails with the system's reason,
// the page keeps its bytes, nothing else is left on the disk.
TEST_F(Quelvar, DisquePleinLaissePageIntacte) {
  // The shells start in a directory that exists (an earlier test may have
  // left the process in one since removed).
  fs::current_path(dossier.chemin());
  const bool utilisateur = geteuid() != 0;
  const std::string espace = utilisateur ? "unshare -Urm" : "unshare -m";
  if (std::system((espace + " true 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no mount namespace can be made here (" << espace << ")";
  }
  // In a user namespace, only what lies under the user's home can be
  // trusted (what is above it belongs to users outside): the registry is
  // kept beside the servers, in the build tree, which may be there.
  std::optional<essai::RepertoireTemporaire> arbre;
  std::optional<essai::VariableTemporaire> registre_arbre;
  if (utilisateur) {
    arbre.emplace(QUELVAR_REPERTOIRE_BINAIRES);
    registre_arbre.emplace("PLATEFORME_REGISTRE", (*arbre / "registre.sqlite").c_str());
  }
  Enregistrer();
  const std::string source = dossier / "grande.cpp";
  EcrireFichier(source, GrandeSource());
  const std::string petit = dossier / "petit";
  fs::create_directory(petit);
  const std::string page = petit + "/page.html";
  using essai::PourLeShell;
  const std::string script =
      "mount -t tmpfs -o size=64k tmpfs " + PourLeShell(petit) + " || exit 77; " +
      "printf 'avant\\r\\n' > " + PourLeShell(page) + " && " + "head -c 40000 /dev/zero > " +
      PourLeShell(petit + "/remplissage") + " || exit 78; " + PourLeShell(kQuelvar) + " " +
      PourLeShell(source) + " " + PourLeShell(page) + " 2> " + PourLeShell(dossier / "erreurs") +
      "; echo $? > " + PourLeShell(dossier / "code") + "; cat " + PourLeShell(page) + " > " +
      PourLeShell(dossier / "apres") + "; ls -A " + PourLeShell(petit) + " > " +
      PourLeShell(dossier / "liste");
  const int etat = std::system((espace + " sh -c " + PourLeShell(script)).c_str());
  if (WIFEXITED(etat) && WEXITSTATUS(etat) == 77) GTEST_SKIP() << "tmpfs cannot be mounted";
  ASSERT_TRUE(WIFEXITED(etat) && WEXITSTATUS(etat) == 0) << etat;
  if (utilisateur &&
      LireFichier(dossier / "erreurs").find("outside this user namespace") != std::string::npos) {
    GTEST_SKIP() << "in a user namespace the build tree, not under the home, cannot be trusted: "
                 << LireFichier(dossier / "erreurs");
  }
  EXPECT_EQ(LireFichier(dossier / "code"), "1\n");
  EXPECT_EQ(LireFichier(dossier / "erreurs"),
            "quelvar: cannot write '" + page + "': No space left on device\n");
  EXPECT_EQ(LireFichier(dossier / "apres"), "avant\r\n");
  EXPECT_EQ(LireFichier(dossier / "liste"), "page.html\nremplissage\n");
}

// A page reached through symbolic links replaces the file at the end of the
// chain (or creates it, where the chain ends at nothing), and every link
// stays the link it was; a page with another hard link becomes a file of
// its own, the other name keeping the old bytes.
TEST_F(Quelvar, PagesLieesRemplacees) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  fs::create_directory(dossier / "cible");
  EcrireFichier(dossier / "cible/vrai.html", "avant");
  fs::create_symlink("cible/vrai.html", dossier / "lien.html");
  fs::create_symlink(dossier / "lien.html", dossier / "chaine.html");
  fs::create_symlink("cible/neuf.html", dossier / "pendant.html");
  EcrireFichier(dossier / "dur.html", "avant");
  fs::create_hard_link(dossier / "dur.html", dossier / "autre.html");
  const struct {
    std::string page;     // as given
    std::string fichier;  // what must hold the page
    std::string lien;     // what the page path must still link to; "" for no link
  } cas[] = {
      {dossier / "lien.html", dossier / "cible/vrai.html", "cible/vrai.html"},
      {dossier / "chaine.html", dossier / "cible/vrai.html", dossier / "lien.html"},
      {dossier / "pendant.html", dossier / "cible/neuf.html", "cible/neuf.html"},
      {dossier / "dur.html", dossier / "dur.html", ""},
  };
  const std::set<std::string> entrees = Entrees(dossier.chemin());
  for (const auto& c : cas) {
    SCOPED_TRACE(c.page);
    Issue issue = Convertir(source, c.page);
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_EQ(LireFichier(c.fichier), PageAttendue(c.page, Corps("int x;\n")));
    if (c.lien.empty()) {
      EXPECT_FALSE(fs::is_symlink(c.page));
    } else {
      ASSERT_TRUE(fs::is_symlink(c.page));
      EXPECT_EQ(fs::read_symlink(c.page).string(), c.lien);
    }
  }
  EXPECT_EQ(LireFichier(dossier / "autre.html"), "avant");
  EXPECT_EQ(fs::hard_link_count(dossier / "dur.html"), 1u);
  EXPECT_EQ(Entrees(dossier.chemin()), entrees);
  EXPECT_EQ(Entrees(dossier / "cible"), (std::set<std::string>{"neuf.html", "vrai.html"}));
}

// A page replaced keeps its mode (and, where the system lets it, its
// group); a new page gets 0666 less the umask.
TEST_F(Quelvar, ModeDeLaPage) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const struct {
    const char* nom;
    int mode_avant;  // -1: no page yet
    mode_t umask;
    mode_t mode_apres;
  } cas[] = {
      {"existante.html", 0640, 022, 0640},
      {"ouverte.html", 0666, 077, 0666},
      {"neuve.html", -1, 027, 0640},
      {"privee.html", -1, 077, 0600},
  };
  for (const auto& c : cas) {
    SCOPED_TRACE(c.nom);
    const std::string page = dossier / c.nom;
    if (c.mode_avant >= 0) {
      EcrireFichier(page, "avant");
      ASSERT_EQ(chmod(page.c_str(), static_cast<mode_t>(c.mode_avant)), 0);
    }
    const mode_t avant = umask(c.umask);
    Issue issue = Convertir(source, page);
    umask(avant);
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    struct stat etat;
    ASSERT_EQ(stat(page.c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, c.mode_apres);
  }
  if (geteuid() != 0) return;  // only root gives a file a group it is not in
  const std::string page = dossier / "groupe.html";
  EcrireFichier(page, "avant");
  ASSERT_EQ(chown(page.c_str(), static_cast<uid_t>(-1), 4242), 0);
  ASSERT_EQ(Convertir(source, page).code, 0);
  struct stat etat;
  ASSERT_EQ(stat(page.c_str(), &etat), 0);
  EXPECT_EQ(etat.st_gid, 4242u);
}

// A page that is no regular file is written straight to its path, never
// replaced: a named pipe, a device (itself or through a link), standard
// output.
TEST_F(Quelvar, PagesQuiNeSontPasDesFichiers) {
  Enregistrer();
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string corps = Corps("int x;\n");
  const std::string tube = dossier / "tube.html";
  ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
  std::string lu;
  std::thread lecteur([&] {
    int fd = open(tube.c_str(), O_RDONLY);
    if (fd < 0) return;
    char tampon[4096];
    for (ssize_t n; (n = read(fd, tampon, sizeof tampon)) > 0;) lu.append(tampon, n);
    close(fd);
  });
  Issue issue = Convertir(source, tube);
  lecteur.join();
  EXPECT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(lu, PageAttendue(tube, corps));

  fs::create_symlink("/dev/null", dossier / "nul.html");
  for (const std::string& page : {std::string("/dev/null"), dossier / "nul.html"}) {
    SCOPED_TRACE(page);
    issue = Convertir(source, page);
    EXPECT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
  EXPECT_TRUE(fs::is_symlink(dossier / "nul.html"));

  // Standard output is a file here: the page reaches it all the same.
  issue = Convertir(source, "/dev/stdout");
  EXPECT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(issue.sortie, PageAttendue("/dev/stdout", corps));
  EXPECT_EQ(Entrees(dossier.chemin()), (std::set<std::string>{"nul.html", "s.cpp", "tube.html"}));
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
  EXPECT_FALSE(fs::exists(page));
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

// Holds the registry file with an exclusive lock, from another process, for
// the object's lifetime: what a long transaction of another program does.
class VerrouExclusif {
 public:
  explicit VerrouExclusif(const std::string& fichier) {
    if (pipe(pret_) != 0 || pipe(fin_) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      sqlite3* db = nullptr;
      char c = 0;
      if (sqlite3_open(fichier.c_str(), &db) != SQLITE_OK ||
          sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK ||
          write(pret_[1], "p", 1) != 1 || read(fin_[0], &c, 1) < 0) {
        _exit(1);
      }
      _exit(0);
    }
    char c = 0;
    tenu_ = read(pret_[0], &c, 1) == 1;
  }
  ~VerrouExclusif() {
    if (pid_ > 0) {
      if (write(fin_[1], "f", 1) != 1) kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {pret_[0], pret_[1], fin_[0], fin_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  VerrouExclusif(const VerrouExclusif&) = delete;
  VerrouExclusif& operator=(const VerrouExclusif&) = delete;
  bool tenu() const { return tenu_; }

 private:
  int pret_[2] = {-1, -1};
  int fin_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool tenu_ = false;
};

// Each way the path to a component breaks in the registry gets advice of
// its own: only a damaged registry is worth moving aside, a busy one is
// sound, a newer one belongs to a newer platform, and a server that refuses
// the class is registered already.
TEST_F(Quelvar, ConseilSelonLaPanneDuRegistre) {
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  Enregistrer();
  auto sql = [&](const char* texte) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(registre.fichier().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, texte, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  };
  const std::string sauvegarde = LireFichier(registre.fichier());
  {
    SCOPED_TRACE("a server that refuses the class");
    const std::string cle = "CLSID\\{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}\\InprocServer32";
    const std::string serveur = SERVEUR_ESSAI;
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, cle.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(h, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(serveur.c_str()),
                             static_cast<DWORD>(serveur.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(h);
    Issue issue = Convertir(source, page);
    EchecSignale(issue, "0x80040111");
    EXPECT_NE(issue.erreurs.find("does not offer the component's class"), std::string::npos)
        << issue.erreurs;
    EXPECT_EQ(issue.erreurs.find("register the component server first"), std::string::npos);
  }
  EcrireFichier(registre.fichier(), sauvegarde);
  {
    SCOPED_TRACE("a damaged tree");
    sql("UPDATE cles SET parent = 1 WHERE id = 1");
    Issue issue = Convertir(source, page);
    EchecSignale(issue, "0x80040150");
    EXPECT_NE(issue.erreurs.find("'" + registre.fichier() + "' cannot be read: it is damaged"),
              std::string::npos)
        << issue.erreurs;
    EXPECT_NE(issue.erreurs.find("move it aside"), std::string::npos);
  }
  EcrireFichier(registre.fichier(), sauvegarde);
  {
    SCOPED_TRACE("a registry another process holds");
    VerrouExclusif verrou(registre.fichier());
    ASSERT_TRUE(verrou.tenu());
    Issue issue = Convertir(source, page);
    EchecSignale(issue, "0x800700AA");
    EXPECT_NE(issue.erreurs.find("'" + registre.fichier() + "' is busy"), std::string::npos)
        << issue.erreurs;
    EXPECT_EQ(issue.erreurs.find("move it aside"), std::string::npos);
    EXPECT_EQ(issue.erreurs.find("damaged"), std::string::npos);
  }
  {
    SCOPED_TRACE("a registry a newer version of the platform wrote");
    sql("PRAGMA user_version = 999");
    const std::string plus_recent = LireFichier(registre.fichier());
    Issue issue = Convertir(source, page);
    EchecSignale(issue, "0x80070519");
    EXPECT_NE(issue.erreurs.find("'" + registre.fichier() + "' has schema version 999, newer"),
              std::string::npos)
        << issue.erreurs;
    EXPECT_EQ(issue.erreurs.find("move it aside"), std::string::npos);
    EXPECT_EQ(issue.erreurs.find("register the component server first"), std::string::npos);
    EXPECT_TRUE(LireFichier(registre.fichier()) == plus_recent) << "the newer registry changed";
  }
  EcrireFichier(registre.fichier(), sauvegarde);
  // Free again and as it was, the same registry serves.
  EXPECT_EQ(Convertir(source, page).code, 0);
}

// A relative PLATEFORME_REGISTRE is shown as the file it named: under the
// directory quelvar ran in (the test's own).
TEST_F(Quelvar, RegistreRelatifNommeEnAbsolu) {
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  essai::VariableTemporaire relatif("PLATEFORME_REGISTRE", "./ailleurs/r.sqlite");
  Issue issue = Convertir(source, dossier / "page.html");
  EchecSignale(issue, "0x80040154");
  const std::string absolu = fs::current_path().string() + "/ailleurs/r.sqlite";
  EXPECT_NE(issue.erreurs.find("(registry '" + absolu + "')"), std::string::npos) << issue.erreurs;
}

// A registry, then a server, that others could write: each is refused and
// told in the platform's sentence, which names the file and the command
// that mends it; never as a server to register again.
TEST_F(Quelvar, RegistreOuServeurQueDAutresPeuventEcrireRefuses) {
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  const std::string copie = dossier / "Oustrane.so";
  fs::copy_file(kServeur, copie);
  Enregistrer(copie);
  struct {
    std::string fichier, sujet;
  } cas[] = {{registre.fichier(), "registry"}, {copie, "component server"}};
  for (const auto& c : cas) {
    SCOPED_TRACE(c.fichier);
    ASSERT_EQ(chmod(c.fichier.c_str(), 0666), 0);
    Issue issue = Convertir(source, page);
    ASSERT_EQ(chmod(c.fichier.c_str(), c.fichier == copie ? 0755 : 0600), 0);
    EchecSignale(issue, "ValidationMotsCles");
    EXPECT_NE(issue.erreurs.find("0x800701C0; " + c.sujet + " '" + c.fichier + "'"),
              std::string::npos)
        << issue.erreurs;
    EXPECT_NE(issue.erreurs.find("chmod go-w '" + c.fichier + "'"), std::string::npos)
        << issue.erreurs;
    EXPECT_EQ(issue.erreurs.find("register the component server first"), std::string::npos)
        << issue.erreurs;
  }
  EXPECT_EQ(Convertir(source, page).code, 0);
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
// nor the server for memory it lacked; it never aborts nor crashes (the C
// library's user lookups of the trust rules, among others, once did). Below
// the sweep the loader itself cannot start it.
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
      EXPECT_EQ(LireFichier(page), PageAttendue(page, Corps("#include <map>\nint x;\n")));
      continue;
    }
    ASSERT_EQ(issue.rfind("1 quelvar: ", 0), 0u);
    EXPECT_EQ(std::count(issue.begin(), issue.end(), '\n'), 1);
    EXPECT_EQ(issue.find("cannot be read"), std::string::npos);
    EXPECT_EQ(issue.find("cannot be loaded"), std::string::npos);
  }
}

}  // namespace
