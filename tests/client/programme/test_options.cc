// quelvar's page options end to end: the built program and servers,
// registered in a registry of the test's own, files in a temporary directory.
// A page written out once for each style, the numbers' width for a file and
// for a pipe, the options in any order, and the second server missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/CompteLignes.h"
#include "client/support/Processus.h"
#include "support/RepertoireTemporaire.h"

namespace {

namespace fs = std::filesystem;
using essai::EcrireFichier;
using essai::Executer;
using essai::Issue;
using essai::LireFichier;

const std::string kBinaires = QUELVAR_REPERTOIRE_BINAIRES;
const std::string kQuelvar = kBinaires + "/quelvar";
const std::string kEnregistreur = kBinaires + "/enregistreur";

std::string EnCrLf(const std::string& texte) {
  std::string resultat;
  for (char c : texte) {
    if (c == '\n') resultat.push_back('\r');
    resultat.push_back(c);
  }
  return resultat;
}

class Options : public ::testing::Test {
 protected:
  void Enregistrer(const std::vector<std::string>& serveurs) {
    for (const std::string& s : serveurs) {
      const Issue issue =
          Executer(kEnregistreur, {kEnregistreur, kBinaires + "/" + s}, dossier.chemin());
      ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
    }
  }
  Issue Convertir(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kQuelvar);
    return Executer(kQuelvar, arguments, dossier.chemin());
  }

  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
};

// Written out once, so that the page tests' readings of a page cannot hide
// a mistake they share with the program.
TEST_F(Options, PageAuxCouleursDeLaPageNumeroteeEtLexee) {
  Enregistrer({"Oustrane.so", "Ecritures.so"});
  const std::string source = dossier / "s.cpp";
  const std::string page = dossier / "p.html";
  std::string texte = "#include <map> // m\n";
  for (int i = 0; i < 8; ++i) texte += "\n";
  texte += "constexpr int x = 1'0; /* if\nf */\n";
  EcrireFichier(source, texte);
  const Issue issue = Convertir({"--lignes", "--syntaxe", source, page});
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  std::string corps =
      "<font color=#767676 id=L1> 1 </font><font color=Blue>#include </font>"
      "<font color=#a31515>&lt;map&gt;</font><font color=Blue> </font>"
      "<font color=#008000>// m</font>\n";
  for (int i = 2; i <= 9; ++i) {
    corps +=
        "<font color=#767676 id=L" + std::to_string(i) + "> " + std::to_string(i) + " </font>\n";
  }
  corps +=
      "<font color=#767676 id=L10>10 </font><font color=#ff6633>constexpr</font> "
      "<font color=#ff6633>int</font> x = <font color=#800080>1'0</font>; "
      "<font color=#008000>/* if</font>\n"
      "<font color=#767676 id=L11>11 </font><font color=#008000>f */</font>\n";
  EXPECT_EQ(LireFichier(page),
            EnCrLf("<html>\n   <head>\n      <title>\n         " + page +
                   "\n      </title>\n   </head>\n   <body bgcolor=White>\n      <pre>\n" + corps +
                   "      </pre>\n   </body>\n</html>\n"));
}

TEST_F(Options, PageDAujourdhui) {
  Enregistrer({"Oustrane.so"});
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "if (a<b) x;\n");
  // A title of every kind of byte: mark-up, UTF-8, Windows-1252, control.
  const std::string page = dossier / "a&b<\"\xC3\xA9\xE9\x01.html";
  const Issue issue = Convertir({"--html5", source, page});
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  const std::string obtenue = LireFichier(page);
  const std::string titre =
      dossier.chemin().string() + "/a&amp;b&lt;&quot;&#233;&#233;&#9217;.html";
  EXPECT_EQ(obtenue.substr(0, obtenue.find("      <style>")),
            EnCrLf("<!DOCTYPE html>\n<html>\n   <head>\n      <meta charset=\"utf-8\">\n"
                   "      <meta name=\"color-scheme\" content=\"light dark\">\n"
                   "      <title>" +
                   titre + "</title>\n"));
  EXPECT_NE(obtenue.find(EnCrLf("   <body>\n      <pre>\n"
                                "<span class=\"motcle\">if</span> (a&lt;b) x;\n"
                                "</pre>\n   </body>\n</html>\n")),
            std::string::npos)
      << obtenue;
}

TEST_F(Options, LesOptionsDansNImporteQuelOrdre) {
  Enregistrer({"Oustrane.so", "Ecritures.so"});
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int main() { return 0; } // \xC3\xA9t\xC3\xA9\n");
  ASSERT_EQ(Convertir({"--utf8", "--lignes", "--syntaxe", "--html5", source, dossier / "a"}).code,
            0);
  ASSERT_EQ(Convertir({"--html5", "--syntaxe", "--utf8", "--lignes", source, dossier / "b"}).code,
            0);
  const std::string a = LireFichier(dossier / "a");
  const std::string b = LireFichier(dossier / "b");
  // The titles differ by their one letter.
  EXPECT_EQ(a.substr(a.find("</title>")), b.substr(b.find("</title>")));
  EXPECT_NE(a.find("&eacute;t&eacute;"), std::string::npos);
}

// The numbers are as wide as the last one of a file; a pipe's length is not
// known ahead, so its numbers take four columns at least.
TEST_F(Options, LargeurDesNumeros) {
  Enregistrer({"Oustrane.so"});
  const std::string fichier = dossier / "f.cpp";
  EcrireFichier(fichier, std::string(99, '\n') + "x\n");
  ASSERT_EQ(Convertir({"--lignes", fichier, dossier / "f.html"}).code, 0);
  const std::string page = LireFichier(dossier / "f.html");
  EXPECT_NE(page.find("id=L1>  1 </font>"), std::string::npos);
  EXPECT_NE(page.find("id=L100>100 </font>x"), std::string::npos);

  const std::string tube = dossier / "tube.cpp";
  ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
  std::thread ecrivain([&] {
    const int fd = open(tube.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string texte = std::string(9999, '\n') + "y\n";
    EXPECT_EQ(write(fd, texte.data(), texte.size()), static_cast<ssize_t>(texte.size()));
    close(fd);
  });
  const Issue issue = Convertir({"--lignes", tube, dossier / "t.html"});
  ecrivain.join();
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  const std::string t = LireFichier(dossier / "t.html");
  EXPECT_NE(t.find("id=L1>   1 </font>"), std::string::npos);
  EXPECT_NE(t.find("id=L9999>9999 </font>"), std::string::npos);
  EXPECT_NE(t.find("id=L10000>10000 </font>y"), std::string::npos);
}

TEST(CompterLignes, CommeLeLecteurLesLit) {
  essai::RepertoireTemporaire dossier;
  struct Cas {
    std::string octets;
    unsigned long long lignes;
  };
  for (const Cas& c : {Cas{"", 0}, Cas{"a", 1}, Cas{"a\n", 1}, Cas{"a\nb", 2}, Cas{"\r\n\r\n", 2},
                       Cas{"a\n\x1A"
                           "b\nc\n",
                           1},
                       Cas{"a\nb\x1A\n", 2},
                       Cas{std::string(200000, 'x') + "\n" + std::string(70000, '\n'), 70001}}) {
    const std::string chemin = dossier / "f";
    EcrireFichier(chemin, c.octets);
    const int fd = open(chemin.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    unsigned long long lignes = 99;
    EXPECT_TRUE(CompterLignes(fd, &lignes));
    EXPECT_EQ(lignes, c.lignes) << c.octets.substr(0, 20);
    EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0) << "the reader starts where the descriptor was";
    close(fd);
  }
  EXPECT_EQ(ChiffresDe(0), 1u);
  EXPECT_EQ(ChiffresDe(9), 1u);
  EXPECT_EQ(ChiffresDe(10), 2u);
  EXPECT_EQ(ChiffresDe(18446744073709551615ull), 20u);
}

// --syntaxe's validator lives in the second server: without it the run
// fails, saying which component and which server, and the page stays as
// it was; the other options need Oustrane only.
TEST_F(Options, SyntaxeSansLeSecondServeur) {
  Enregistrer({"Oustrane.so"});
  const std::string source = dossier / "s.cpp";
  const std::string page = dossier / "p.html";
  EcrireFichier(source, "int x;\n");
  EcrireFichier(page, "old");
  const Issue issue = Convertir({"--syntaxe", source, page});
  EXPECT_EQ(issue.code, 1);
  EXPECT_EQ(issue.erreurs.rfind("quelvar: cannot obtain the C++23 keyword validator "
                                "(ValidationMotsClesCpp23): result 0x80040154; ",
                                0),
            0u)
      << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("enregistreur Ecritures.so"), std::string::npos);
  EXPECT_EQ(LireFichier(page), "old");
  EXPECT_EQ(Convertir({"--lignes", "--html5", source, page}).code, 0);
}

}  // namespace
