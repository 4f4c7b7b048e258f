// The seam under the Reg* calls: installing a store, failing chosen
// operations, and putting the default back.
#include <gtest/gtest.h>

#include <string>

#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/RepertoireTemporaire.h"

namespace {

using plateforme::CreerMagasinMemoire;
using plateforme::MagasinDefaillant;
using plateforme::MagasinInstalle;
using plateforme::OperationMagasin;

LONG Creer(const char* chemin, HKEY* cle) {
  return RegCreateKeyExA(HKEY_CLASSES_ROOT, chemin, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, cle,
                         nullptr);
}

LONG EcrireTexte(HKEY cle, const char* texte) {
  return RegSetValueExA(cle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(texte),
                        static_cast<DWORD>(strlen(texte) + 1));
}

TEST(MagasinRegistre, EcritureDeValeurRefuseeCreationDeCleAcceptee) {
  essai::RegistreTemporaire registre;
  auto magasin = std::make_shared<MagasinDefaillant>(CreerMagasinMemoire());
  magasin->FaireEchouer(OperationMagasin::EcrireValeur, ERROR_ACCESS_DENIED);
  HKEY cle;
  {
    MagasinInstalle installe(magasin);
    ASSERT_EQ(Creer("CLSID\\{X}", &cle), ERROR_SUCCESS);
    EXPECT_EQ(EcrireTexte(cle, "nom"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExA(cle, "", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(magasin->Appels(OperationMagasin::EcrireValeur), 1);
    EXPECT_EQ(magasin->Appels(OperationMagasin::Creer), 1);
    magasin->Retablir(OperationMagasin::EcrireValeur);
    EXPECT_EQ(EcrireTexte(cle, "nom"), ERROR_SUCCESS);
  }
  // Back on the file, which never saw the key; the open handle keeps its
  // own store.
  HKEY autre;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &autre), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(cle, "", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(cle), ERROR_SUCCESS);
}

TEST(MagasinRegistre, PanneApresNAppels) {
  auto magasin = std::make_shared<MagasinDefaillant>(CreerMagasinMemoire());
  MagasinInstalle installe(magasin);
  magasin->FaireEchouer(OperationMagasin::Creer, ERROR_REGISTRY_IO_FAILED, 2);
  HKEY cle;
  EXPECT_EQ(Creer("Un", &cle), ERROR_SUCCESS);
  RegCloseKey(cle);
  EXPECT_EQ(Creer("Deux", &cle), ERROR_SUCCESS);
  RegCloseKey(cle);
  EXPECT_EQ(Creer("Trois", &cle), ERROR_REGISTRY_IO_FAILED);
  EXPECT_EQ(cle, nullptr);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Trois", 0, KEY_READ, &cle), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(magasin->Appels(OperationMagasin::Creer), 3);
}

TEST(MagasinRegistre, InstallationsImbriquees) {
  auto premier = CreerMagasinMemoire();
  auto second = CreerMagasinMemoire();
  MagasinInstalle a(premier);
  HKEY cle;
  ASSERT_EQ(Creer("DansPremier", &cle), ERROR_SUCCESS);
  RegCloseKey(cle);
  {
    MagasinInstalle b(second);
    EXPECT_EQ(plateforme::MagasinCourant(), second);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "DansPremier", 0, KEY_READ, &cle),
              ERROR_FILE_NOT_FOUND);
  }
  EXPECT_EQ(plateforme::MagasinCourant(), premier);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "DansPremier", 0, KEY_READ, &cle), ERROR_SUCCESS);
  RegCloseKey(cle);
}

}  // namespace
