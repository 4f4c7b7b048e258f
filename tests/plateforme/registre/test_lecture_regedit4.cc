// What `registre importer` makes of a REGEDIT4 file: the forms the format's
// own tools write and read (line ends, blanks, comments, continued lists)
// give the keys and values they mean; a fault (an escape the form does not
// have, a byte-order mark, a malformed line) is refused with its line named,
// and then nothing of the file is written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plateforme/registre.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"

namespace {

struct Issue {
  int code;
  std::string sortie;  // standard output, then standard error
};

Issue Executer(const std::string& commande) {
  Issue issue{-1, ""};
  FILE* flux = popen((commande + " 2>&1").c_str(), "r");
  if (flux == nullptr) return issue;
  char tampon[4096];
  size_t n;
  while ((n = fread(tampon, 1, sizeof tampon, flux)) > 0) issue.sortie.append(tampon, n);
  const int etat = pclose(flux);
  issue.code = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  return issue;
}

const std::string kRegistre =
    essai::PourLeShell(std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/registre");
// What every export of a registry starts with.
const std::string kDebut = "REGEDIT4\n\n[HKEY_CLASSES_ROOT]\n\n";

struct Cas {
  const char* quoi;
  std::string texte;
  // What the export holds after kDebut when the file is taken; the start
  // of the message ("line N: ...") when it is refused.
  std::string attendu;
  bool refuse = false;
};

void PrintTo(const Cas& cas, std::ostream* flux) { *flux << cas.quoi; }

class LectureRegedit4 : public ::testing::TestWithParam<Cas> {};

TEST_P(LectureRegedit4, ClesEtValeursOuLigneNommee) {
  const Cas& cas = GetParam();
  essai::RegistreTemporaire registre;
  const std::string fichier = registre.repertoire() / "f.reg";
  std::ofstream(fichier, std::ios::binary) << cas.texte;
  const Issue import = Executer(kRegistre + " importer " + essai::PourLeShell(fichier));
  const Issue exporte = Executer(kRegistre + " exporter");
  ASSERT_EQ(exporte.code, 0) << exporte.sortie;
  if (cas.refuse) {
    EXPECT_EQ(import.code, 1);
    EXPECT_EQ(import.sortie.rfind("registre: " + fichier + ", " + cas.attendu, 0), 0u)
        << import.sortie;
    EXPECT_EQ(import.sortie.find('\n'), import.sortie.size() - 1) << import.sortie;
    EXPECT_EQ(exporte.sortie, kDebut) << "a refused file wrote something";
  } else {
    EXPECT_EQ(import.code, 0) << import.sortie;
    EXPECT_EQ(import.sortie, "");
    EXPECT_EQ(exporte.sortie, kDebut + cas.attendu);
  }
}

const std::string kA = "[HKEY_CLASSES_ROOT\\A]\n";

INSTANTIATE_TEST_SUITE_P(
    Table, LectureRegedit4,
    ::testing::Values(
        // Taken: line ends, blanks, comments.
        Cas{"FinsDeLigneCr", "REGEDIT4\r\r[HKEY_CLASSES_ROOT\\A]\r\"v\"=\"x\"\r@=dword:2\r",
            kA + "@=dword:00000002\n\"v\"=\"x\"\n\n"},
        Cas{"FinsDeLigneMelees", "REGEDIT4\r\n\n[HKCR\\A]\r\"v\"=\"x\"\r\n",
            kA + "\"v\"=\"x\"\n\n"},
        Cas{"BlancsAutourDeRegedit4", "\n \t\n  REGEDIT4 \t\n[HKCR\\A]\n", kA + "\n"},
        Cas{"BlancsEnTeteEtAutourDuEgal",
            "REGEDIT4\n\n  [HKCR\\A]  \n\t\"v\" \t= \t\"x y \" \n  @ = dword: \t0000002a\n",
            kA + "@=dword:0000002a\n\"v\"=\"x y \"\n\n"},
        Cas{"CommentairesApresUneValeur",
            "REGEDIT4\n[HKCR\\A]\n\"s\"=\"a;b\" ; c\n\"d\"=dword:1;c\n\"h\"=hex:01 ; c\n",
            kA + "\"d\"=dword:00000001\n\"h\"=hex:01\n\"s\"=\"a;b\"\n\n"},
        Cas{"LignesDeCommentaire", "REGEDIT4\n# c\n; c\n[HKCR\\A]\n  # c\n\t; c\n@=\"x\"\n",
            kA + "@=\"x\"\n\n"},
        Cas{"SuiteHexaAvecBlancsEtCommentaires",
            "REGEDIT4\n[HKCR\\A]\n\"h\"=hex:01,\\\n\n; c\n# c\n  02,\\ ; c\n\t03\n",
            kA + "\"h\"=hex:01,02,03\n\n"},
        Cas{"VirguleFinale", "REGEDIT4\n[HKCR\\A]\n\"h\"=hex:01,02,\n\"m\"=hex(7):61,00,00, \n",
            kA + "\"h\"=hex:01,02\n\"m\"=hex(7):61,00,00\n\n"},
        Cas{"BarreFinaleEnFinDeTexte", "REGEDIT4\n[HKCR\\A]\n\"h\"=hex:01,02,\\\n\n",
            kA + "\"h\"=hex:01,02\n\n"},
        Cas{"BarreFinaleAvantUneValeurEtUneSection",
            "REGEDIT4\n[HKCR\\A]\n\"h\"=hex:01\\\n\"v\"=\"x\"\n\"i\"=hex:02,\\\n; c\n[HKCR\\B]\n",
            kA + "\"h\"=hex:01\n\"i\"=hex:02\n\"v\"=\"x\"\n\n[HKEY_CLASSES_ROOT\\B]\n\n"},
        Cas{"SuppressionAvecBlancs", "REGEDIT4\n[HKCR\\A]\n\"v\"=\"x\"\n\"w\"=\"y\"\n\"v\"=  -\n",
            kA + "\"w\"=\"y\"\n\n"},
        // Kept exactly as written: no NUL added to an expandable or multiple
        // text; a quoted text with the two escapes the form has.
        Cas{"Hex2EtHex7TelsQuEcrits", "REGEDIT4\n[HKCR\\A]\n\"e\"=hex(2):25,00\n\"m\"=hex(7):61\n",
            kA + "\"e\"=hex(2):25,00\n\"m\"=hex(7):61\n\n"},
        Cas{"DeuxEchappements", "REGEDIT4\n[HKCR\\A]\n\"a\\\\b\\\"\"=\"C:\\\\temp\\\"\"\n",
            kA + "\"a\\\\b\\\"\"=\"C:\\\\temp\\\"\"\n\n"},
        // Refused, with the line named.
        Cas{"EchappementInconnu", "REGEDIT4\n\n[HKCR\\A]\n\"p\"=\"C:\\temp\\new\"\n",
            "line 4: \"\\t\" is no escape of REGEDIT4", true},
        Cas{"EchappementDuZero", "REGEDIT4\n[HKCR\\A]\n\"a\"=\"\\0\"\n",
            "line 3: \"\\0\" is no escape of REGEDIT4", true},
        Cas{"EchappementDansUnNom", "REGEDIT4\n[HKCR\\A]\n\"a\\b\"=\"x\"\n",
            "line 3: \"\\b\" is no escape of REGEDIT4", true},
        // The rule on escapes holds where blanks and a comment are taken.
        Cas{"EchappementInconnuEntreBlancs", "REGEDIT4\n[HKCR\\A]\n  \"p\" = \"C:\\x\" ; c\n",
            "line 3: \"\\x\" is no escape of REGEDIT4", true},
        Cas{"MarqueDOrdreDesOctets", "\xEF\xBB\xBFREGEDIT4\n[HKCR\\A]\n",
            "line 1: the file starts with a UTF-8 byte-order mark", true},
        Cas{"AutreFormat", "Windows Registry Editor Version 5.00\n[HKCR\\A]\n",
            "line 1: \"REGEDIT4\" expected", true},
        Cas{"NumeroApresDesFinsCr", "REGEDIT4\r\r\n[HKCR\\A]\r\"v\"=nimporte\r",
            "line 4: unreadable data: nimporte", true},
        Cas{"TexteSuiviDAutreChose", "REGEDIT4\n[HKCR\\A]\n\"v\"=\"x\" y\n",
            "line 3: unreadable data", true},
        Cas{"DieseApresUneValeur", "REGEDIT4\n[HKCR\\A]\n\"v\"=\"x\" # c\n",
            "line 3: unreadable data", true},
        Cas{"VirguleSeule", "REGEDIT4\n[HKCR\\A]\n\"h\"=hex:,\n", "line 3: unreadable data", true},
        Cas{"DeuxVirgules", "REGEDIT4\n[HKCR\\A]\n\"h\"=hex:01,,02\n", "line 3: unreadable data",
            true},
        Cas{"SuiteFautiveNommeeALaLigneDeLaValeur",
            "REGEDIT4\n[HKCR\\A]\n\"h\"=hex:01,\\\n  02,\\\n  0g\n", "line 3: unreadable data",
            true},
        Cas{"DwordVide", "REGEDIT4\n[HKCR\\A]\n\"d\"=dword: ;c\n", "line 3: unreadable data", true},
        Cas{"NomSansEgal", "REGEDIT4\n[HKCR\\A]\n\"v\" \"x\"\n", "line 3: \"=\" expected", true},
        Cas{"TexteNonTermine", "REGEDIT4\n[HKCR\\A]\n\"v\"=\"x\\\"\n", "line 3: unreadable data",
            true}),
    [](const ::testing::TestParamInfo<Cas>& info) { return std::string(info.param.quoi); });

// What the export writes reads back as the same keys and values, for
// names and texts that look like the forms the reader is lenient with
// (blanks at the ends, comment marks, a lone '-', backslashes), and for
// data of other types exactly as stored.
TEST(AllerRetourRegedit4, LExportSeRelitALIdentique) {
  using namespace std::string_literals;
  struct Valeur {
    std::string cle, nom;
    DWORD type;
    std::string donnees;
  } valeurs[] = {
      {" #k ; ", " ;v = ", REG_SZ, "  -  \0"s},     {" #k ; ", "#", REG_SZ, "\t;#\"\\ \x1a\0"s},
      {" #k ; ", "-", REG_SZ, "C:\\temp\\new\0"s},  {"; k\\[x] ", "", REG_EXPAND_SZ, "%x%"s},
      {"; k\\[x] ", "m", REG_MULTI_SZ, "a\0b"s},    {"; k\\[x] ", "vide", REG_BINARY, ""},
      {"; k\\[x] ", "d", REG_DWORD, "\x2a\0\0\0"s},
  };
  essai::RegistreTemporaire registre;
  for (const Valeur& v : valeurs) {
    HKEY h;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, v.cle.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &h, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueExA(h, v.nom.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.donnees.data()),
                       static_cast<DWORD>(v.donnees.size())),
        ERROR_SUCCESS);
    RegCloseKey(h);
  }
  const Issue premier = Executer(kRegistre + " exporter");
  ASSERT_EQ(premier.code, 0) << premier.sortie;
  for (const char* cle : {" #k ; ", "; k"}) {
    ASSERT_EQ(Executer(kRegistre + " supprimer " + essai::PourLeShell(cle)).code, 0);
  }
  ASSERT_EQ(Executer(kRegistre + " exporter").sortie, kDebut);
  const std::string fichier = registre.repertoire() / "aller.reg";
  std::ofstream(fichier, std::ios::binary) << premier.sortie;
  const Issue import = Executer(kRegistre + " importer " + essai::PourLeShell(fichier));
  ASSERT_EQ(import.code, 0) << import.sortie;
  EXPECT_EQ(Executer(kRegistre + " exporter").sortie, premier.sortie);
  for (const Valeur& v : valeurs) {
    SCOPED_TRACE(v.cle + " " + v.nom);
    HKEY h;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, v.cle.c_str(), 0, KEY_READ, &h), ERROR_SUCCESS);
    std::vector<char> tampon(64);
    DWORD type = 0, taille = static_cast<DWORD>(tampon.size());
    EXPECT_EQ(RegQueryValueExA(h, v.nom.c_str(), nullptr, &type,
                               reinterpret_cast<BYTE*>(tampon.data()), &taille),
              ERROR_SUCCESS);
    RegCloseKey(h);
    EXPECT_EQ(type, v.type);
    EXPECT_EQ(std::string(tampon.data(), taille), v.donnees);
  }
}

}  // namespace
