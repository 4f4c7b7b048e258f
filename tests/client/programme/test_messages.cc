// How quelvar names what is missing: the advice of --utf8 when neither
// server is registered. The built programs in a registry and a directory
// of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/support/Processus.h"
#include "support/RepertoireTemporaire.h"

namespace {

namespace fs = std::filesystem;
using essai::EcrireFichier;
using essai::Executer;
using essai::Issue;

const std::string kBinaires = QUELVAR_REPERTOIRE_BINAIRES;
const std::string kQuelvar = kBinaires + "/quelvar";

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
