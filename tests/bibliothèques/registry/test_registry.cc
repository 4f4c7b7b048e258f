// The registry helpers on a registry of the test's own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bibliothèques/src/registry.h"
#include "plateforme/com.h"
#include "plateforme/noyau.h"
#include "plateforme/registre_magasin.h"
#include "server/LectureRegistre.h"
#include "shared/contrat.h"
#include "support/RepertoireTemporaire.h"

namespace essai {
namespace {

class RegistreBibliotheque : public testing::Test {
 protected:
  RegistreTemporaire registre;
};

TEST_F(RegistreBibliotheque, CreerFaitLaCleEtSaValeurParDefautAvecLeZero) {
  CleRegistre(HKEY_CLASSES_ROOT, "A\\B", "", "abc").Creer();
  EXPECT_EQ(Valeurs("A\\B"), (std::vector<Valeur>{{"", REG_SZ, std::string("abc\0", 4)}}));

  CleRegistre(HKEY_CLASSES_ROOT, "A\\B", "C", "de").Creer();
  EXPECT_EQ(ValeurParDefaut("A\\B\\C"), std::string("de\0", 3));
  // An existing key: the default value is replaced...
  CleRegistre(HKEY_CLASSES_ROOT, "A\\B", "", "xyz").Creer();
  EXPECT_EQ(ValeurParDefaut("A\\B"), std::string("xyz\0", 4));
  // ...but an empty text leaves it as it was, and makes a bare new key.
  CleRegistre(HKEY_CLASSES_ROOT, "A\\B", "", "").Creer();
  EXPECT_EQ(ValeurParDefaut("A\\B"), std::string("xyz\0", 4));
  EXPECT_TRUE(CreerCle("A", "Nue", ""));
  EXPECT_TRUE(CleExiste("A\\Nue"));
  EXPECT_TRUE(Valeurs("A\\Nue").empty());
}

TEST_F(RegistreBibliotheque, ModifierExigeUneCleExistante) {
  const CleRegistre absente(HKEY_CLASSES_ROOT, "Absente", "Ignoree", "v");
  EXPECT_THROW(absente.Modifier("Nom"), CleRegistre::ErreurOuverture);
  EXPECT_FALSE(ModifierCle("Absente", "Nom", "v"));
  EXPECT_FALSE(CleExiste("Absente"));

  ASSERT_TRUE(CreerCle("K", "", "defaut"));
  EXPECT_TRUE(ModifierCle("K", "Nom", "v"));
  EXPECT_TRUE(ModifierCle("K", "", "neuf"));
  EXPECT_EQ(Valeurs("K"), (std::vector<Valeur>{{"", REG_SZ, std::string("neuf\0", 5)},
                                               {"Nom", REG_SZ, std::string("v\0", 2)}}));
  // An empty text writes nothing, yet the key had to open.
  EXPECT_TRUE(ModifierCle("K", "Autre", ""));
  EXPECT_EQ(Valeurs("K").size(), 2u);
}

TEST_F(RegistreBibliotheque, SupprimerArborescenceOteChaqueNiveau) {
  for (const char* c : {"R\\A\\A1", "R\\A\\A2", "R\\B\\B1", "R\\C", "Voisin"}) {
    ASSERT_TRUE(CreerCle(c, "", "v"));
  }
  EXPECT_EQ(SupprimerArborescence(HKEY_CLASSES_ROOT, "R"), ERROR_SUCCESS);
  EXPECT_TRUE(Arborescence("R").empty());
  EXPECT_TRUE(CleExiste("Voisin"));
  EXPECT_THROW(SupprimerArborescence(HKEY_CLASSES_ROOT, "R"), CleRegistre::ErreurSuppression);
}

// A name that the calls would read otherwise (empty: the parent itself; cut
// at a NUL: a parent key) is refused, and nothing else is touched.
TEST_F(RegistreBibliotheque, NomsQuiAtteindraientUneAutreCleRefuses) {
  ASSERT_TRUE(CreerCle("Autre\\Programme", "", "v"));
  ASSERT_TRUE(CreerCle("CLSID\\{1}\\InprocServer32", "", "v"));
  for (const std::string& nom : {std::string(), std::string("CLSID\0{2}", 9)}) {
    EXPECT_THROW(SupprimerArborescence(HKEY_CLASSES_ROOT, nom), CleRegistre::ErreurSuppression);
  }
  EXPECT_FALSE(CreerCle(std::string("Autre\0X", 7), "", "neuf"));
  EXPECT_FALSE(CreerCle("Autre", std::string("X\0Y", 3), "neuf"));
  EXPECT_FALSE(ModifierCle(std::string("Autre\0X", 7), "", "neuf"));
  EXPECT_FALSE(ModifierCle("Autre", std::string("N\0M", 3), "neuf"));
  EXPECT_TRUE(CleExiste("Autre\\Programme"));
  EXPECT_TRUE(CleExiste("CLSID\\{1}\\InprocServer32"));
  EXPECT_TRUE(Valeurs("Autre").empty());
}

// A store that refuses chosen operations, for the failures that no real
// registry file shows on demand.
class MagasinEnPanne {
 public:
  MagasinEnPanne()
      : magasin(std::make_shared<plateforme::MagasinDefaillant>(plateforme::CreerMagasinMemoire())),
        installe(magasin) {}
  std::shared_ptr<plateforme::MagasinDefaillant> magasin;
  plateforme::MagasinInstalle installe;
};

TEST(RegistreBibliothequePanne, UneValeurImpossibleAStockerFaitEchouerLEtape) {
  MagasinEnPanne panne;
  panne.magasin->FaireEchouer(plateforme::OperationMagasin::EcrireValeur, ERROR_ACCESS_DENIED);
  EXPECT_THROW(CleRegistre(HKEY_CLASSES_ROOT, "K", "", "v").Creer(), CleRegistre::ErreurEcriture);
  EXPECT_FALSE(CreerCle("K", "", "v"));
  EXPECT_TRUE(CleExiste("K"));  // the key, once created, stays
  EXPECT_FALSE(ModifierCle("K", "Nom", "v"));
  // Nothing to store, nothing to fail.
  EXPECT_TRUE(CreerCle("K", "", ""));
}

TEST(RegistreBibliothequePanne, UneCleImpossibleASupprimerArreteLaSuppression) {
  MagasinEnPanne panne;
  ASSERT_TRUE(CreerCle("R\\A", "", "v"));
  ASSERT_TRUE(CreerCle("R\\B", "", "v"));
  // The first deletion (a leaf) goes through, the second is refused.
  panne.magasin->FaireEchouer(plateforme::OperationMagasin::SupprimerCle, ERROR_ACCESS_DENIED, 1);
  EXPECT_THROW(SupprimerArborescence(HKEY_CLASSES_ROOT, "R"), CleRegistre::ErreurSuppression);
  EXPECT_EQ(Arborescence("R").size(), 2u);
  // Every key it opened was closed: the store could be replaced and the
  // remaining keys deleted once the fault is gone.
  panne.magasin->Retablir(plateforme::OperationMagasin::SupprimerCle);
  EXPECT_EQ(SupprimerArborescence(HKEY_CLASSES_ROOT, "R"), ERROR_SUCCESS);
}

TEST(OutilsDuRegistre, TextesDesIdentifiants) {
  EXPECT_EQ(TexteClsid(CLSID_ValidationMotsCles), "{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}");
  EXPECT_EQ(TexteClsid(IID_ITraductionAsciiHtml), "{49E27F9D-E8C9-4235-82AC-29B3D41AA2C9}");
  EXPECT_EQ(CheminClsid(TexteClsid(CLSID_TraductionAsciiHtml)),
            "CLSID\\{2780ACD9-1CC9-4691-A8E7-191B2DA7DB41}");
  EXPECT_EQ(separateur(), "\\");
}

TEST(OutilsDuRegistre, CheminModuleDeLExecutable) {
  const std::string chemin = CheminModule(GetModuleHandleA(nullptr));
  ASSERT_FALSE(chemin.empty());
  EXPECT_EQ(chemin.front(), '/');
  EXPECT_TRUE(chemin.ends_with("/test_registry")) << chemin;
}

using RegistreBibliothequeDeathTest = testing::Test;

TEST_F(RegistreBibliothequeDeathTest, LesAssertionsNommentLExpressionLeFichierEtLaLigne) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(CheminModule(reinterpret_cast<HMODULE>(0x1234)), "dwResult.*registry.*361");
  EXPECT_DEATH(EchecAffirmationRegistre("SUCCEEDED(hr)", 425), "SUCCEEDED\\(hr\\).*registry.*425");
}

}  // namespace
}  // namespace essai
