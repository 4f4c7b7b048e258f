// The programs and the scripts in the user's language: English in the C
// locale, French in a French one, each message whole with its one prefix
// "PROGRAM: "; quelvar's usage text the same in both.
#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <ostream>
#include <string>

#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"

namespace {

const std::string kBinaires = QUELVAR_REPERTOIRE_BINAIRES;

struct Langue {
  const char* locale;
  bool francais;
};

// Names the row in the test's name and messages.
void PrintTo(const Langue& langue, std::ostream* flux) { *flux << langue.locale; }

// What a command printed on its two outputs, merged.
std::string Executer(const std::string& commande) {
  std::string sortie;
  FILE* flux = popen((commande + " 2>&1").c_str(), "r");
  if (flux == nullptr) return sortie;
  std::array<char, 512> morceau;
  size_t n;
  while ((n = fread(morceau.data(), 1, morceau.size(), flux)) > 0) sortie.append(morceau.data(), n);
  pclose(flux);
  return sortie;
}

// Runs the programs with the locale of the row; LANGUAGE, which gettext
// prefers to the locale, is emptied so that the user's own cannot choose.
class Langues : public ::testing::TestWithParam<Langue> {
 protected:
  void SetUp() override {
    if (GetParam().francais) {
      // The system must know the locale, or gettext keeps the English.
      const bool connue = std::setlocale(LC_ALL, GetParam().locale) != nullptr;
      std::setlocale(LC_ALL, "C");
      if (!connue) GTEST_SKIP() << GetParam().locale << " is not generated on this machine";
    }
  }

  std::string Lancer(const std::string& commande) {
    return Executer(std::string("LANGUAGE= LC_ALL=") + GetParam().locale + " " + commande);
  }

  std::string Programme(const char* nom) { return essai::PourLeShell(kBinaires + "/" + nom); }

  essai::RegistreTemporaire registre_;
  essai::RepertoireTemporaire temp_;
};

TEST_P(Langues, ChaqueProgrammeParleLaLangueDeLUtilisateur) {
  const std::string serveur = kBinaires + "/Oustrane.so";
  const std::string absent = temp_ / "absent.cpp";
  const std::string sources = QUELVAR_REPERTOIRE_SOURCES;
  struct Cas {
    std::string commande;
    std::string anglais;   // the start of the output in English
    std::string francais;  // and in French
  } cas[] = {
      {Programme("quelvar") + " " + essai::PourLeShell(absent) + " " +
           essai::PourLeShell(temp_ / "page.html"),
       "quelvar: cannot read '" + absent + "': ",
       "quelvar: lecture impossible de '" + absent + "' : "},
      {Programme("enregistreur") + " " + essai::PourLeShell(serveur),
       "registered: " + serveur + "\n", "enregistré : " + serveur + "\n"},
      {Programme("enregistreur") + " -x", "enregistreur: unknown option '-x'\n",
       "enregistreur: option inconnue « -x »\n"},
      // Every place looked in, named in the user's language.
      {Programme("enregistreur") + " quelvar-absent.so",
       "enregistreur: cannot load quelvar-absent.so: no such file in the current directory ",
       "enregistreur: impossible de charger quelvar-absent.so : aucun fichier de ce nom dans le "
       "répertoire courant "},
      {Programme("registre") + " inventer", "registre: unknown command: inventer\n",
       "registre: commande inconnue : inventer\n"},
      // The scripts' line for the packages they miss, without installing.
      {"QUELVAR_SANS_INSTALLATION=1 QUELVAR_CATALOGUES=" +
           essai::PourLeShell(kBinaires + "/locale") + " bash -c " +
           essai::PourLeShell(". " + essai::PourLeShell(sources + "/scripts/paquets.sh") +
                              " && installer_paquets quelvar-paquet-absent"),
       "== missing Debian packages: quelvar-paquet-absent\n",
       "== paquets Debian manquants : quelvar-paquet-absent\n"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.commande);
    const std::string sortie = Lancer(c.commande);
    const std::string& attendu = GetParam().francais ? c.francais : c.anglais;
    EXPECT_EQ(sortie.substr(0, attendu.size()), attendu) << sortie;
  }
}

// The system's own text: in every language as it is in the C locale.
TEST_P(Langues, LUsageDeQuelvarNeChangePas) {
  EXPECT_EQ(Lancer(Programme("quelvar")),
            "Usage: " + kBinaires +
                "/quelvar FichEntree.cpp FichSortie.html\n"
                "Produit une version HTML (2e param) d'un fichier CPP (1er param)\n");
}

INSTANTIATE_TEST_SUITE_P(Locales, Langues,
                         ::testing::Values(Langue{"C", false}, Langue{"fr_FR.UTF-8", true}),
                         [](const ::testing::TestParamInfo<Langue>& info) {
                           return std::string(info.param.francais ? "Francais" : "Anglais");
                         });

}  // namespace
