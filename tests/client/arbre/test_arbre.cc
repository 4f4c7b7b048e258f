// quelvar --arbre end to end: the built program and servers, registered in a
// registry of the test's own, on a small source tree that the test makes
// with its own modes, in a temporary directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "client/support/Processus.h"
#include "support/RepertoireTemporaire.h"

namespace {

namespace fs = std::filesystem;
using essai::Issue;

// Runs programme with argv in the directory repertoire, its output kept
// there too.
essai::Issue Executer(const std::string& programme, const std::vector<std::string>& argv,
                      const std::string& repertoire) {
  essai::Lancement lancement;
  lancement.repertoire_courant = repertoire;
  return essai::Attendre(essai::Lancer(programme, argv, repertoire, lancement), repertoire);
}
using essai::EcrireFichier;

using essai::LireFichier;

const std::string kBinaires = QUELVAR_REPERTOIRE_BINAIRES;
const std::string kQuelvar = kBinaires + "/quelvar";
const std::string kEnregistreur = kBinaires + "/enregistreur";

// The tree: each include kind once, with what its name must link to.
struct Source {
  const char* chemin;
  const char* texte;
};
const Source kSources[] = {
    {"main.cc",
     "#include \"util.h\"\n"         // beside
     "#include <lib/api.h>\n"        // through -I inc
     "# include <vector>\r\n"        // a file without an extension, through -I std
     "#include \"lien.h\"\n"         // a link in the tree: its target's page
     "#include \"dehors.h\"\n"       // a link out of the tree: none
     "#include <absent.h>\n"         // nothing
     "#include \"boucle/util.h\"\n"  // through a link to the tree itself
     "#include <cfg.h>//x\n"         // the name's token runs over into a comment
     "int main() { return u; }\n"},
    {"util.h", "int u;\n"},
    {"inc/lib/api.h", "#include \"../../util.h\"\nint api;\n"},
    {"inc/cfg.h", "#include_next <cfg.h>\n"},   // the next -I directory's
    {"inc2/cfg.h", "#include_next <cfg.h>\n"},  // no further one: none
    {"std/vector", "#include <bits/v.h>\n"},
    {"std/bits/v.h", "\xEF\xBB\xBF// \xC3\xA9t\xC3\xA9\n"},
    {"std/unused", "not reached\n"},         // no extension, reached by nothing
    {"README", "#include \"util.h\"\n"},     // no page: no extension, not reached
    {"notes.txt", "#include \"util.h\"\n"},  // no page
    {".git/config.h", "int hidden;\n"},      // in a hidden directory
    {"sub/A.HPP", "#include \"../inc/cfg.h\"\n"},
};
const char* const kOptionsI[] = {"-I", "inc", "-I", "inc2", "-I", "std"};

// The pages the tree gets, and the links each holds, in order.
const std::map<std::string, std::vector<std::string>> kLiens = {
    {"main.cc.html",
     {"util.h.html", "inc/lib/api.h.html", "std/vector.html", "util.h.html", "util.h.html",
      "inc/cfg.h.html"}},
    {"util.h.html", {}},
    {"inc/lib/api.h.html", {"../../util.h.html"}},
    {"inc/cfg.h.html", {"../inc2/cfg.h.html"}},
    {"inc2/cfg.h.html", {}},
    {"std/vector.html", {"bits/v.h.html"}},
    {"std/bits/v.h.html", {}},
    {"sub/A.HPP.html", {"../inc/cfg.h.html"}},
};

const std::regex kLien("<a href=\"([^\"]*)\">");

std::string SansLiens(const std::string& page) {
  std::string texte = std::regex_replace(page, kLien, "");
  for (size_t i; (i = texte.find("</a>")) != std::string::npos;) texte.erase(i, 4);
  return texte;
}

std::vector<std::string> Liens(const std::string& page) {
  std::vector<std::string> liens;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), kLien);
       it != std::sregex_iterator(); ++it) {
    liens.push_back((*it)[1]);
  }
  return liens;
}

struct Identite {
  ino_t inoeud;
  int64_t modification;
  bool operator==(const Identite&) const = default;
};

class Arbre : public ::testing::Test {
 protected:
  void SetUp() override {
    ::umask(022);
    Issue issue = Executer(kEnregistreur,
                           {kEnregistreur, kBinaires + "/Oustrane.so", kBinaires + "/Ecritures.so"},
                           dossier.chemin());
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    for (const Source& s : kSources) Ecrire(s.chemin, s.texte);
    fs::create_symlink("util.h", Chemin("src/lien.h"));
    fs::create_symlink(Chemin("dehors.h"), Chemin("src/dehors.h"));
    EcrireFichier(Chemin("dehors.h"), "int dehors;\n");
    fs::create_symlink(".", Chemin("src/boucle"));
  }

  std::string Chemin(const std::string& relatif) const { return dossier / relatif; }
  void Ecrire(const std::string& relatif, const std::string& texte) {
    fs::create_directories(fs::path(Chemin("src/" + relatif)).parent_path());
    EcrireFichier(Chemin("src/" + relatif), texte);
    ::chmod(Chemin("src/" + relatif).c_str(), 0644);
  }

  // quelvar [options] -I ... --arbre src pages, from the test's directory.
  Issue Arbre_(std::vector<std::string> options = {}, const std::string& source = "src",
               const std::string& pages = "pages") {
    std::vector<std::string> argv{kQuelvar};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), std::begin(kOptionsI), std::end(kOptionsI));
    for (const char* a : {"--arbre"}) argv.push_back(a);
    argv.push_back(source);
    argv.push_back(pages);
    return Executer(kQuelvar, argv, dossier.chemin());
  }

  // The single-file page of src/<relatif>, written as pages/<relatif>.html
  // from the same directory, so that its title is the tree's.
  std::string PageSeule(const std::string& relatif, const std::vector<std::string>& options = {}) {
    const std::string seul = Chemin("seul");
    fs::create_directories(fs::path(seul + "/pages/" + relatif).parent_path());
    std::vector<std::string> argv{kQuelvar};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(Chemin("src/" + relatif));
    argv.push_back("pages/" + relatif + ".html");
    Issue issue = Executer(kQuelvar, argv, seul);
    EXPECT_EQ(issue.code, 0) << issue.erreurs;
    return LireFichier(seul + "/pages/" + relatif + ".html");
  }

  // The pages under pages/, index and manifest aside.
  std::set<std::string> Pages(const std::string& pages = "pages") const {
    std::set<std::string> noms;
    for (const auto& e : fs::recursive_directory_iterator(Chemin(pages))) {
      const std::string nom = fs::relative(e.path(), Chemin(pages)).string();
      if (e.is_regular_file() && nom != "index.html" && nom != ".quelvar-manifeste") {
        noms.insert(nom);
      }
    }
    return noms;
  }

  Identite De(const std::string& relatif) const {
    struct stat etat {};
    ::lstat(Chemin(relatif).c_str(), &etat);
    return {etat.st_ino, etat.st_mtim.tv_sec * 1000000000LL + etat.st_mtim.tv_nsec};
  }

  std::map<std::string, Identite> Etats() const {
    std::map<std::string, Identite> etats;
    for (const std::string& p : Pages()) etats[p] = De("pages/" + p);
    etats["index.html"] = De("pages/index.html");
    etats["manifeste"] = De("pages/.quelvar-manifeste");
    return etats;
  }

  // The tree run with its standard error on a terminal (a pseudo-terminal
  // of the test's): what the terminal got.
  std::string SurTerminal() {
    const int maitre = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (maitre < 0 || ::grantpt(maitre) != 0 || ::unlockpt(maitre) != 0) return "no terminal";
    const std::string esclave = ::ptsname(maitre);
    std::vector<std::string> argv{kQuelvar};
    argv.insert(argv.end(), std::begin(kOptionsI), std::end(kOptionsI));
    for (const char* a : {"--arbre", "src", "pages"}) argv.push_back(a);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      const int fd = ::open(esclave.c_str(), O_RDWR);
      const int nul = ::open("/dev/null", O_RDWR);
      if (fd < 0 || nul < 0 || ::dup2(fd, 2) < 0 || ::dup2(nul, 1) < 0 ||
          ::chdir(dossier.chemin().c_str()) != 0) {
        _exit(126);
      }
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(kQuelvar.c_str(), args.data());
      _exit(127);
    }
    std::string texte;
    char bloc[4096];
    // Until the child's end closes the terminal (EIO).
    for (ssize_t lu; (lu = ::read(maitre, bloc, sizeof bloc)) > 0;) texte.append(bloc, lu);
    int etat = 0;
    ::waitpid(pid, &etat, 0);
    ::close(maitre);
    return texte;
  }

  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
};

TEST_F(Arbre, ChaquePageEstLaPageSeuleAvecSesLiens) {
  Issue issue = Arbre_();
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  // Not a terminal: nothing but the hint about the one UTF-8 source.
  EXPECT_EQ(issue.erreurs,
            "quelvar: 1 sources look like UTF-8; quelvar --utf8 shows their characters: "
            "'src/std/bits/v.h'\n");
  std::set<std::string> attendues;
  for (const auto& [page, liens] : kLiens) attendues.insert(page);
  ASSERT_EQ(Pages(), attendues);
  const std::string index = LireFichier(Chemin("pages/index.html"));
  for (const auto& [page, liens] : kLiens) {
    SCOPED_TRACE(page);
    const std::string texte = LireFichier(Chemin("pages/" + page));
    EXPECT_EQ(Liens(texte), liens);
    for (const std::string& lien : liens) {
      EXPECT_TRUE(fs::is_regular_file(fs::path(Chemin("pages/" + page)).parent_path() / lien));
    }
    const std::string relatif = page.substr(0, page.size() - 5);
    EXPECT_EQ(SansLiens(texte), PageSeule(relatif));
    EXPECT_NE(
        index.find("<a href=\"" + page + "\">" + fs::path(relatif).filename().string() + "</a>"),
        std::string::npos);
  }
  // The name is linked with its delimiters, a token that runs over with it.
  EXPECT_NE(
      LireFichier(Chemin("pages/main.cc.html")).find("<a href=\"util.h.html\">\"util.h\"</a>"),
      std::string::npos);
  EXPECT_NE(LireFichier(Chemin("pages/main.cc.html"))
                .find("<a href=\"inc/cfg.h.html\">&lt;cfg.h&gt;//</a>x"),
            std::string::npos);
  // Sizes and lines, CR LF read as one line end.
  EXPECT_NE(index.find("main.cc</a></td><td class=\"n\">" +
                       std::to_string(fs::file_size(Chemin("src/main.cc"))) +
                       "</td><td class=\"n\">9</td>"),
            std::string::npos);
}

// The page options in the tree: each page the one-file page of the same
// options but for its links, its numbers as wide as its own file's widest
// (a file of ten lines beside files of fewer), a name after a byte-order
// mark found where the mark is dropped, and under --syntaxe each
// link holding the lexer's header-name piece alone.
class OptionsArbre : public Arbre,
                     public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(OptionsArbre, ChaquePageEstLaPageSeuleDesMemesOptions) {
  const std::vector<std::string>& options = GetParam();
  std::string dix;
  for (int i = 0; i < 10; ++i) dix += "int v" + std::to_string(i) + ";\n";
  Ecrire("dix.h", dix);
  // A directive after a byte-order mark: with --utf8, which drops the mark,
  // its name is linked at its place; without, the mark is text before the
  // '#', and there is no directive.
  Ecrire("marque.h", "\xEF\xBB\xBF#include \"util.h\"\n");
  const bool utf8 = std::find(options.begin(), options.end(), "--utf8") != options.end();
  Issue issue = Arbre_(options);
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  auto attendues = kLiens;
  attendues["dix.h.html"] = {};
  attendues["marque.h.html"] =
      utf8 ? std::vector<std::string>{"util.h.html"} : std::vector<std::string>{};
  std::set<std::string> pages;
  for (const auto& [page, liens] : attendues) pages.insert(page);
  ASSERT_EQ(Pages(), pages);
  for (const auto& [page, liens] : attendues) {
    SCOPED_TRACE(page);
    const std::string texte = LireFichier(Chemin("pages/" + page));
    EXPECT_EQ(Liens(texte), liens);
    EXPECT_EQ(SansLiens(texte), PageSeule(page.substr(0, page.size() - 5), options));
  }
  if (std::find(options.begin(), options.end(), "--syntaxe") != options.end()) {
    const std::string texte = LireFichier(Chemin("pages/main.cc.html"));
    const size_t lien = texte.find("<a href=\"inc/cfg.h.html\">");
    ASSERT_NE(lien, std::string::npos);
    const std::string dedans = texte.substr(lien, texte.find("</a>", lien) - lien);
    EXPECT_NE(dedans.find("&lt;cfg.h&gt;"), std::string::npos) << dedans;
    EXPECT_EQ(dedans.find("//"), std::string::npos) << dedans;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Options, OptionsArbre,
    ::testing::Values(std::vector<std::string>{"--lignes"}, std::vector<std::string>{"--syntaxe"},
                      std::vector<std::string>{"--html5"},
                      std::vector<std::string>{"--html5", "--syntaxe", "--utf8", "--lignes"}),
    [](const ::testing::TestParamInfo<std::vector<std::string>>& info) {
      std::string nom;
      for (const std::string& option : info.param) nom += option.substr(2);
      return nom;
    });

TEST_F(Arbre, UnSecondPassageNeConvertitRienEtUnChangementRienDePlus) {
  ASSERT_EQ(Arbre_().code, 0);
  const auto avant = Etats();
  Issue issue = Arbre_();
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(Etats(), avant);

  // One source changed: its page alone is written again, and the index,
  // which gives its size.
  Ecrire("inc2/cfg.h", "int cfg;\n");
  ASSERT_EQ(Arbre_().code, 0);
  auto apres = Etats();
  EXPECT_NE(apres["inc2/cfg.h.html"], avant.at("inc2/cfg.h.html"));
  EXPECT_EQ(SansLiens(LireFichier(Chemin("pages/inc2/cfg.h.html"))), PageSeule("inc2/cfg.h"));
  for (const auto& [nom, identite] : avant) {
    if (nom != "inc2/cfg.h.html" && nom != "manifeste" && nom != "index.html") {
      EXPECT_EQ(apres[nom], identite) << nom;
    }
  }
  // Another page option: every page again.
  ASSERT_EQ(Arbre_({"--utf8"}).code, 0);
  apres = Etats();
  EXPECT_NE(apres["util.h.html"], avant.at("util.h.html"));
  EXPECT_EQ(SansLiens(LireFichier(Chemin("pages/std/bits/v.h.html"))),
            PageSeule("std/bits/v.h", {"--utf8"}));
}

// The hints of the one-file program, counted and named in one line each
// rather than one line per file: a text that a byte 0x1A ended while its
// file went on (not one whose file ends there), with the byte's offset.
TEST_F(Arbre, LesIndicesSontNommesEnUneLigneChacun) {
  Ecrire("z/fin.h", std::string("int a;\r\n\x1A") + "int b;\n");
  Ecrire("z/fin_du_fichier.h", std::string("int c;\n\x1A"));
  Ecrire("z/u.h", "// \xC3\xA9\n");
  Issue issue = Arbre_();
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(issue.erreurs,
            "quelvar: 2 sources look like UTF-8; quelvar --utf8 shows their characters: "
            "'src/std/bits/v.h', 'src/z/u.h'\n"
            "quelvar: 1 texts end at a byte 0x1A (the end mark of text files) before their file "
            "does; the rest of each is not shown: 'src/z/fin.h' at byte offset 8\n");
  EXPECT_EQ(SansLiens(LireFichier(Chemin("pages/z/fin.h.html"))), PageSeule("z/fin.h"));
}

TEST_F(Arbre, UnePageSansSourceNEstRetireeQueSiCeProgrammeLaFaite) {
  ASSERT_EQ(Arbre_().code, 0);
  // The user's own file, named like a page, and a page the user replaced.
  EcrireFichier(Chemin("pages/vieux.h.html"), "mine\n");
  fs::remove(Chemin("pages/inc2/cfg.h.html"));
  EcrireFichier(Chemin("pages/inc2/cfg.h.html"), "mine too\n");
  fs::remove(Chemin("src/util.h"));
  fs::remove(Chemin("src/inc2/cfg.h"));
  Issue issue = Arbre_();
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_FALSE(fs::exists(Chemin("pages/util.h.html")));
  EXPECT_EQ(LireFichier(Chemin("pages/vieux.h.html")), "mine\n");
  EXPECT_EQ(LireFichier(Chemin("pages/inc2/cfg.h.html")), "mine too\n");
  // No link leads to the page that went.
  EXPECT_EQ(Liens(LireFichier(Chemin("pages/main.cc.html"))),
            (std::vector<std::string>{"inc/lib/api.h.html", "std/vector.html", "inc/cfg.h.html"}));
  EXPECT_EQ(LireFichier(Chemin("pages/index.html")).find("util.h.html"), std::string::npos);
}

TEST_F(Arbre, UnEchecEstNommeUneFoisEtLesAutresSontConvertis) {
  // Where the pages of inc/ must go stands a file.
  fs::create_directories(Chemin("pages"));
  EcrireFichier(Chemin("pages/inc"), "in the way\n");
  Issue issue = Arbre_();
  EXPECT_EQ(issue.code, 1);
  EXPECT_EQ(std::count(issue.erreurs.begin(), issue.erreurs.end(), '\n'), 3) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("quelvar: cannot create 'pages/inc/cfg.h.html': Not a directory\n"),
            std::string::npos)
      << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("'pages/inc/lib/api.h.html'"), std::string::npos);
  EXPECT_EQ(LireFichier(Chemin("pages/inc")), "in the way\n");
  EXPECT_EQ(Pages().size(), kLiens.size() - 2 + 1);  // the file in the way counts
  EXPECT_EQ(SansLiens(LireFichier(Chemin("pages/main.cc.html"))), PageSeule("main.cc"));
}

TEST_F(Arbre, RienNEstEcritAuTraversDUnLien) {
  const std::string ailleurs = Chemin("ailleurs");
  fs::create_directories(ailleurs);
  fs::create_directories(Chemin("pages"));
  fs::create_directory_symlink(ailleurs, Chemin("pages/inc"));
  EcrireFichier(Chemin("cible.html"), "kept\n");
  fs::create_symlink(Chemin("cible.html"), Chemin("pages/util.h.html"));
  Issue issue = Arbre_();
  EXPECT_EQ(issue.code, 1);
  EXPECT_NE(issue.erreurs.find("'pages/inc/cfg.h.html'"), std::string::npos) << issue.erreurs;
  EXPECT_TRUE(fs::is_empty(ailleurs));
  // The link in the page's place is replaced, its target kept.
  EXPECT_EQ(LireFichier(Chemin("cible.html")), "kept\n");
  EXPECT_FALSE(fs::is_symlink(Chemin("pages/util.h.html")));
  EXPECT_EQ(SansLiens(LireFichier(Chemin("pages/util.h.html"))), PageSeule("util.h"));
}

TEST_F(Arbre, LesPagesDansLArbreNeSontPasConverties) {
  Ecrire("html/garde.h", "int g;\n");
  Issue issue = Arbre_({}, "src", "src/html");
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_FALSE(fs::exists(Chemin("src/html/html/garde.h.html")));
  EXPECT_TRUE(fs::exists(Chemin("src/html/util.h.html")));
  ASSERT_EQ(Arbre_({}, "src", "src/html").code, 0);
}

TEST_F(Arbre, DesRepertoiresQuiSeCouvrentSontRefusesAvantToutEcrit) {
  struct Cas {
    const char* nom;
    std::string source, pages;
  };
  // A page of src/ would land on a source: src/ lies inside pages/.
  fs::create_directories(Chemin("dessus/src"));
  for (const Source& s : kSources) {
    fs::create_directories(fs::path(Chemin(std::string("dessus/src/") + s.chemin)).parent_path());
    EcrireFichier(Chemin(std::string("dessus/src/") + s.chemin), s.texte);
  }
  fs::create_directories(Chemin("dessus/src/src"));
  EcrireFichier(Chemin("dessus/src/src/util.h"), "int v;\n");
  EcrireFichier(Chemin("dessus/src/util.h.html"), "a source\n");
  for (const Cas& cas :
       {Cas{"Meme", "src", "src/."}, Cas{"PageSurSource", "dessus/src", "dessus"}}) {
    SCOPED_TRACE(cas.nom);
    const auto avant = fs::last_write_time(Chemin(cas.pages));
    Issue issue = Arbre_({}, cas.source, cas.pages);
    EXPECT_EQ(issue.code, 1);
    EXPECT_EQ(std::count(issue.erreurs.begin(), issue.erreurs.end(), '\n'), 1) << issue.erreurs;
    EXPECT_FALSE(fs::exists(Chemin(cas.pages + "/.quelvar-manifeste")));
    EXPECT_FALSE(fs::exists(Chemin(cas.pages + "/index.html")));
    EXPECT_EQ(fs::last_write_time(Chemin(cas.pages)), avant);
  }
  EXPECT_EQ(LireFichier(Chemin("dessus/src/util.h.html")), "a source\n");
}

TEST_F(Arbre, UnDossierDInclusionHorsDeLArbreEstRefuse) {
  for (const std::string& dossier_i : {std::string("/usr/include"), std::string("inc/../..")}) {
    Issue issue = Executer(kQuelvar, {kQuelvar, "-I", dossier_i, "--arbre", "src", "pages"},
                           dossier.chemin());
    EXPECT_EQ(issue.code, 1);
    EXPECT_EQ(issue.erreurs, "quelvar: -I '" + dossier_i +
                                 "': a directory of the source tree is expected, relative to it\n");
    EXPECT_FALSE(fs::exists(Chemin("pages")));
  }
}

TEST_F(Arbre, SansServeurLEchecEstDitUneFois) {
  essai::RegistreTemporaire vide;
  Issue issue = Arbre_();
  EXPECT_EQ(issue.code, 1);
  EXPECT_EQ(std::count(issue.erreurs.begin(), issue.erreurs.end(), '\n'), 1) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("keyword validator"), std::string::npos) << issue.erreurs;
  EXPECT_TRUE(Pages().empty());
}

TEST_F(Arbre, SurUnTerminalLaProgressionPuisLeBilan) {
  const std::string premier = SurTerminal();
  // The progress line, redrawn in place, then cleared for the summary.
  EXPECT_NE(premier.find("\r\x1b[K"), std::string::npos) << premier;
  EXPECT_NE(premier.find(" files, "), std::string::npos) << premier;
  EXPECT_NE(
      premier.find("quelvar: 8 files: 8 converted, 0 unchanged, 0 pages removed, 0 failed, in "),
      std::string::npos)
      << premier;
  const std::string second = SurTerminal();
  EXPECT_NE(
      second.find("quelvar: 8 files: 0 converted, 8 unchanged, 0 pages removed, 0 failed, in "),
      std::string::npos)
      << second;
}

TEST_F(Arbre, UneLigneDeCommandeFausseDonneLUsage) {
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{kQuelvar, "--arbre", "src"},
        {kQuelvar, "--arbre", "src", "pages", "x"},
        {kQuelvar, "-j", "0", "--arbre", "src", "pages"},
        {kQuelvar, "-j", "--arbre", "src", "pages"},
        {kQuelvar, "--lignes-inconnues", "--arbre", "src", "pages"},
        {kQuelvar, "--syntaxe", "-j", "2", "--syntaxe", "--arbre", "src", "pages"},
        {kQuelvar, "--arbre", "--utf8", "pages"}}) {
    Issue issue = Executer(kQuelvar, argv, dossier.chemin());
    EXPECT_EQ(issue.code, 255);
    EXPECT_EQ(issue.erreurs,
              "Usage: " + kQuelvar +
                  " FichEntree.cpp FichSortie.html\n"
                  "Produit une version HTML (2e param) d'un fichier CPP (1er param)\n");
    EXPECT_FALSE(fs::exists(Chemin("pages")));
  }
}

}  // namespace
