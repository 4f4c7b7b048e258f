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

// A batch holds every one of its operations or none: on the memory store
// and on a file, whichever operation fails inside, and when the body itself
// reports a failure. An operation that fails inside undoes only itself.
TEST(MagasinRegistre, UnLotToutOuRien) {
  struct Cas {
    const char* quoi;
    bool fichier;
    OperationMagasin panne;  // fails on its third call
  } cas[] = {
      {"memory, value write", false, OperationMagasin::EcrireValeur},
      {"memory, key creation", false, OperationMagasin::Creer},
      {"file, value write", true, OperationMagasin::EcrireValeur},
      {"file, key creation", true, OperationMagasin::Creer},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    auto dessous =
        c.fichier ? plateforme::CreerMagasinSqlite(registre.fichier()) : CreerMagasinMemoire();
    auto magasin = std::make_shared<MagasinDefaillant>(dessous);
    MagasinInstalle installe(magasin);
    HKEY cle;
    ASSERT_EQ(Creer("Avant", &cle), ERROR_SUCCESS);
    RegCloseKey(cle);
    magasin->FaireEchouer(c.panne, ERROR_DISK_FULL, 2);
    LONG code = magasin->EnUneFois(plateforme::Lot::kEcriture, [&]() -> LONG {
      for (const char* nom : {"Lot\\Un", "Lot\\Deux", "Lot\\Trois"}) {
        HKEY h;
        if (LONG code = Creer(nom, &h)) return code;
        LONG code = EcrireTexte(h, nom);
        RegCloseKey(h);
        if (code) return code;
      }
      return ERROR_SUCCESS;
    });
    EXPECT_EQ(code, ERROR_DISK_FULL);
    magasin->Retablir(c.panne);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Lot", 0, KEY_READ, &cle), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Avant", 0, KEY_READ, &cle), ERROR_SUCCESS);
    RegCloseKey(cle);
    // A failure inside that the body forgives stays undone alone.
    code = magasin->EnUneFois(plateforme::Lot::kEcriture, [&]() -> LONG {
      HKEY h;
      if (LONG code = Creer("Lot\\Garde", &h)) return code;
      RegCloseKey(h);
      EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, "Absente"), ERROR_FILE_NOT_FOUND);
      return RegDeleteKeyA(HKEY_CLASSES_ROOT, "Avant");
    });
    EXPECT_EQ(code, ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Avant", 0, KEY_READ, &cle), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Lot\\Garde", 0, KEY_READ, &cle), ERROR_SUCCESS);
    RegCloseKey(cle);
    // A batch that cannot begin runs nothing.
    magasin->FaireEchouer(OperationMagasin::EnUneFois, ERROR_BUSY);
    bool lance = false;
    EXPECT_EQ(magasin->EnUneFois(plateforme::Lot::kEcriture,
                                 [&] {
                                   lance = true;
                                   return ERROR_SUCCESS;
                                 }),
              ERROR_BUSY);
    EXPECT_FALSE(lance);
  }
}

// A subtree's deletion is one batch: whichever of its steps fails, on the
// memory store and on a file, every key of it stays.
TEST(MagasinRegistre, SuppressionDArbreToutOuRien) {
  struct Cas {
    const char* quoi;
    bool fichier;
    OperationMagasin panne;
    int apres;
  } cas[] = {
      {"memory, third deletion", false, OperationMagasin::SupprimerCle, 2},
      {"memory, last deletion", false, OperationMagasin::SupprimerCle, 4},
      {"file, third deletion", true, OperationMagasin::SupprimerCle, 2},
      {"file, last deletion", true, OperationMagasin::SupprimerCle, 4},
      {"file, a listing of subkeys", true, OperationMagasin::SousCle, 3},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    essai::RegistreTemporaire registre;
    auto dessous =
        c.fichier ? plateforme::CreerMagasinSqlite(registre.fichier()) : CreerMagasinMemoire();
    auto magasin = std::make_shared<MagasinDefaillant>(dessous);
    MagasinInstalle installe(magasin);
    // Five keys: A, A\B, A\B\C, A\D, A\D\E.
    for (const char* nom : {"A\\B\\C", "A\\D\\E"}) {
      HKEY h;
      ASSERT_EQ(Creer(nom, &h), ERROR_SUCCESS);
      ASSERT_EQ(EcrireTexte(h, nom), ERROR_SUCCESS);
      RegCloseKey(h);
    }
    magasin->FaireEchouer(c.panne, ERROR_DISK_FULL, c.apres);
    EXPECT_EQ(SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, "A"), ERROR_DISK_FULL);
    EXPECT_EQ(magasin->Appels(c.panne), c.apres + 1) << "no step after the failed one";
    magasin->Retablir(c.panne);
    for (const char* nom : {"A", "A\\B", "A\\B\\C", "A\\D", "A\\D\\E"}) {
      HKEY h;
      EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, nom, 0, KEY_READ, &h), ERROR_SUCCESS) << nom;
      RegCloseKey(h);
    }
    EXPECT_EQ(SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, "A"), ERROR_SUCCESS);
    HKEY h;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "A", 0, KEY_READ, &h), ERROR_FILE_NOT_FOUND);
  }
}

}  // namespace
