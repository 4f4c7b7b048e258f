// What quelvar tells the user beside a page it wrote, and how it names what
// is missing: the line for a text that a byte 0x1A ended before the file
// did, and the advice of --utf8 when neither server is registered. The
// built programs in a registry and a directory of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/Surligneur.h"
#include "client/support/ComposantsFactices.h"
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

// The page quelvar makes of a text already read (CR LF as LF, nothing
// after the mark), with stand-ins that answer as the server does.
std::string Page(const std::string& titre, const std::string& texte) {
  essai::ValidateurFactice validateur;
  essai::TraducteurFactice traducteur;
  TexteEnAttente attente(texte);
  std::string corps;
  while (!attente.Vide()) corps += ExtraireJeton(attente, &validateur, &traducteur);
  std::string page;
  for (char c : "<html>\n   <head>\n      <title>\n         " + titre +
                    "\n      </title>\n   </head>\n   <body bgcolor=White>\n      <pre>\n" + corps +
                    "      </pre>\n   </body>\n</html>\n") {
    if (c == '\n') page.push_back('\r');
    page.push_back(c);
  }
  return page;
}

class Messages : public ::testing::Test {
 protected:
  void Enregistrer(const std::string& serveur) {
    const std::string enregistreur = kBinaires + "/enregistreur";
    Issue issue =
        Executer(enregistreur, {enregistreur, kBinaires + "/" + serveur}, dossier.chemin());
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }

  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
};

// A byte 0x1A ends the text, as it always did, and the page is what came
// before it; when the file goes on after it, one line says at which offset
// of the file the text stopped (that of the mark, counted in the file's
// own bytes, CR included), in either mode. A mark that is the file's last
// byte (an old editor's end mark) hides nothing and says nothing.
struct CasFinTexte {
  const char* nom;
  std::string source;
  std::string lu;  // what the page shows
  long position;   // of the line; -1 for none
  bool utf8 = false;
};

void PrintTo(const CasFinTexte& cas, std::ostream* os) { *os << cas.nom; }

class FinTexte : public Messages, public ::testing::WithParamInterface<CasFinTexte> {};

TEST_P(FinTexte, UneLigneDitOuLeTexteSArrete) {
  const CasFinTexte& cas = GetParam();
  Enregistrer("Oustrane.so");
  Enregistrer("Ecritures.so");
  const std::string source = dossier / "s\x1b.cpp";
  EcrireFichier(source, cas.source);
  const std::string page = dossier / "page.html";
  std::vector<std::string> argv = {kQuelvar, source, page};
  if (cas.utf8) argv.insert(argv.begin() + 1, "--utf8");
  Issue issue = Executer(kQuelvar, argv, dossier.chemin());
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(LireFichier(page), Page(page, cas.lu));
  const std::string cite = "'" + (dossier / "s\\x1b.cpp") + "'";
  EXPECT_EQ(issue.erreurs,
            cas.position < 0
                ? ""
                : "quelvar: " + cite + ": the text ends at byte offset " +
                      std::to_string(cas.position) +
                      ", at a byte 0x1A (the end mark of text files); the rest of the file is "
                      "not shown\n");
}

const std::string k64Kio(65535, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cas, FinTexte,
    ::testing::Values(CasFinTexte{"AuMilieuDUneLigne",
                                  "int a;\nb\x1A"
                                  "c\nd\n",
                                  "int a;\nb\n", 8},
                      CasFinTexte{"EnTete",
                                  "\x1A"
                                  "abc\n",
                                  "", 0},
                      CasFinTexte{"ApresDesCrLf", "a\r\nb\r\n\x1A\r\n", "a\nb\n", 6},
                      CasFinTexte{"SuivieDeMarques", "a\n\x1A\x1A", "a\n", 2},
                      CasFinTexte{"DernierOctet", "a\n\x1A", "a\n", -1},
                      CasFinTexte{"SeulOctet", "\x1A", "", -1},
                      // The file's reads come in blocks of 64 KiB: the mark last in the
                      // first one, followed by more or by nothing, then in the second.
                      CasFinTexte{"FinDuPremierBloc",
                                  k64Kio + "\x1A"
                                           "z\n",
                                  k64Kio + "\n", 65535},
                      CasFinTexte{"FinDuPremierBlocEtDuFichier", k64Kio + "\x1A", k64Kio + "\n",
                                  -1},
                      CasFinTexte{"DansLeSecondBloc", k64Kio + "\n\n\x1Az", k64Kio + "\n\n", 65537},
                      CasFinTexte{"Utf8", "int x;\n\x1A\xC3\xA9\n", "int x;\n", 7, true}),
    [](const ::testing::TestParamInfo<CasFinTexte>& info) { return info.param.nom; });

// With both lines due, both come: the UTF-8 one, then the mark's.
TEST_F(Messages, FinTexteEtUtf8) {
  Enregistrer("Oustrane.so");
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source,
                "// \xC3\xA9\n\x1A"
                "x");
  Issue issue = Executer(kQuelvar, {kQuelvar, source, dossier / "page.html"}, dossier.chemin());
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_EQ(issue.erreurs, "quelvar: '" + source +
                               "' looks like UTF-8; quelvar --utf8 shows its characters\n"
                               "quelvar: '" +
                               source +
                               "': the text ends at byte offset 6, at a byte 0x1A (the end mark "
                               "of text files); the rest of the file is not shown\n");
}

// quelvar --utf8 needs both servers: with neither registered, the advice
// names both at once, not the second only once the first is mended; with
// one of them, the one that is missing.
TEST_F(Messages, Utf8NommeLesServeursQuiManquent) {
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  const std::string page = dossier / "page.html";
  const auto convertir = [&] {
    return Executer(kQuelvar, {kQuelvar, "--utf8", source, page}, dossier.chemin());
  };
  Issue issue = convertir();
  EXPECT_EQ(issue.code, 1);
  EXPECT_EQ(issue.erreurs,
            "quelvar: cannot obtain the keyword validator (ValidationMotsCles): result "
            "0x80040154; register the component servers first (registry '" +
                registre.fichier() + "'), e.g. \"enregistreur Oustrane.so Ecritures.so\"\n");
  Enregistrer("Ecritures.so");
  issue = convertir();
  EXPECT_EQ(issue.code, 1);
  EXPECT_NE(issue.erreurs.find("ValidationMotsCles"), std::string::npos) << issue.erreurs;
  EXPECT_NE(issue.erreurs.find("\"enregistreur Oustrane.so\""), std::string::npos) << issue.erreurs;
  EXPECT_FALSE(fs::exists(page));
}

}  // namespace
