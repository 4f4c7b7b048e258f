// The seam under the Reg* calls: installing a store, failing chosen
// operations, and putting the default back.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"
#include "support/RepertoireTemporaire.h"

namespace {

using plateforme::CreerMagasinMemoire;
using plateforme::MagasinDefaillant;
using plateforme::MagasinInstalle;
using plateforme::OperationMagasin;

// Creates HKCR\`chemin` with full access. On success the caller owns `*cle` and has to close it;
// on failure it gets the error code back, and PanneApresNAppels checks that `*cle` is then null.
LONG Creer(const char* chemin, HKEY* cle) {
  return RegCreateKeyExA(HKEY_CLASSES_ROOT, chemin, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, cle,
                         nullptr);
}

// Writes the default value as REG_SZ. The size counts the final NUL, so "nom" is stored as 4
// bytes.
LONG EcrireTexte(HKEY cle, const char* texte) {
  return RegSetValueExA(cle, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(texte),
                        static_cast<DWORD>(strlen(texte) + 1));
}

TEST(MagasinRegistre, EcritureDeValeurRefuseeCreationDeCleAcceptee) {
  // Puts the default store on a temporary file, because the end of the test reads through that
  // store once the memory one is uninstalled.
  essai::RegistreTemporaire registre;
  auto magasin = std::make_shared<MagasinDefaillant>(CreerMagasinMemoire());
  magasin->FaireEchouer(OperationMagasin::EcrireValeur, ERROR_ACCESS_DENIED);
  // Declared outside the block because the handle must outlive the installation it was opened
  // under.
  HKEY cle;
  {
    MagasinInstalle installe(magasin);
    ASSERT_EQ(Creer("CLSID\\{X}", &cle), ERROR_SUCCESS);
    EXPECT_EQ(EcrireTexte(cle, "nom"), ERROR_ACCESS_DENIED);
    // The key itself was created, so this code speaks of the value: the refused write left nothing
    // behind.
    EXPECT_EQ(RegQueryValueExA(cle, "", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    // A refused call is counted like one that succeeds.
    EXPECT_EQ(magasin->Appels(OperationMagasin::EcrireValeur), 1);
    // One call made both CLSID and {X}: the count follows store operations, not the keys they
    // create.
    EXPECT_EQ(magasin->Appels(OperationMagasin::Creer), 1);
    magasin->Retablir(OperationMagasin::EcrireValeur);
    EXPECT_EQ(EcrireTexte(cle, "nom"), ERROR_SUCCESS);
  }
  // Back on the file, which never saw the key; the open handle keeps its
  // own store.
  HKEY autre;
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &autre), ERROR_FILE_NOT_FOUND);
  // The same value is gone by path but still readable by handle, since the handle goes on using
  // the memory store it came from.
  EXPECT_EQ(RegQueryValueExA(cle, "", nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(cle), ERROR_SUCCESS);
}

TEST(MagasinRegistre, PanneApresNAppels) {
  auto magasin = std::make_shared<MagasinDefaillant>(CreerMagasinMemoire());
  MagasinInstalle installe(magasin);
  // The last argument is how many calls still pass before the failure: with 2, "Un" and "Deux" are
  // created and "Trois" is refused.
  magasin->FaireEchouer(OperationMagasin::Creer, ERROR_REGISTRY_IO_FAILED, 2);
  HKEY cle;
  EXPECT_EQ(Creer("Un", &cle), ERROR_SUCCESS);
  RegCloseKey(cle);
  EXPECT_EQ(Creer("Deux", &cle), ERROR_SUCCESS);
  RegCloseKey(cle);
  EXPECT_EQ(Creer("Trois", &cle), ERROR_REGISTRY_IO_FAILED);
  // Before this call `cle` still held the closed handle of "Deux", so null here shows that a
  // failed creation clears the output.
  EXPECT_EQ(cle, nullptr);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Trois", 0, KEY_READ, &cle), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(magasin->Appels(OperationMagasin::Creer), 3);
}

TEST(MagasinRegistre, InstallationsImbriquees) {
  auto premier = CreerMagasinMemoire();
  auto second = CreerMagasinMemoire();
  // Leaving the inner block must bring back this store, not the default one, so installations have
  // to end in reverse order.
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

// The namespace of the C++ entity that the mangled name `nom` stands for
// (its vtable, type information, a thunk or a static inside it
// included): "std" for the standard library's, "" for a C name.
std::string EspaceDeNoms(const std::string& nom) {
  if (nom.rfind("_Z", 0) != 0) return "";
  size_t i = 2;
  auto nombre = [&] {
    while (i < nom.size() && (std::isdigit(static_cast<unsigned char>(nom[i])) || nom[i] == 'n'))
      ++i;
  };
  if (nom.compare(i, 2, "Th") == 0 || nom.compare(i, 2, "Tv") == 0) {
    // A thunk: its offsets, each ended by '_'.
    i += 2;
    for (int decalages = nom[i - 1] == 'v' ? 2 : 1; decalages > 0; --decalages) {
      nombre();
      ++i;
    }
  } else if (nom.compare(i, 1, "T") == 0 || nom.compare(i, 2, "GV") == 0) {
    i += 2;  // vtable, VTT, type information, guard variable
  }
  if (nom.compare(i, 1, "Z") == 0) ++i;  // a static inside a function
  if (nom.compare(i, 1, "N") == 0) ++i;
  while (i < nom.size() && (nom[i] == 'K' || nom[i] == 'V' || nom[i] == 'r')) ++i;
  if (nom.compare(i, 1, "S") == 0) return "std";
  const size_t debut = i;
  nombre();
  const size_t longueur = static_cast<size_t>(std::atoi(nom.substr(debut, i - debut).c_str()));
  return nom.substr(i, longueur);
}

// The shipped library exports its C interface and, in C++, only what the
// programs use (docs/ARCHITECTURE.md lists it): no store, no way to put
// one under the Reg* calls. The test build beside it has them.
TEST(BibliothequeLivree, NExporteNiMagasinNiSeam) {
  const char* const permis[] = {
      // The text-mode streams.
      "plateforme::FluxTexteEntree", "plateforme::FluxTexteSortie", "plateforme::CanalOctets",
      // Messages: the user's language, sentences, names shown safely, the
      // registry they name.
      "plateforme::ActiverLangue()", "plateforme::Traduction(", "plateforme::Former[",
      "plateforme::TexteAffichable(", "plateforme::AjouterAffichable(",
      "plateforme::CheminRegistre["};
  const std::string commande =
      "nm -D --defined-only " + std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/libplateforme.so";
  FILE* nm = popen(commande.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::string sortie;
  char tampon[4096];
  size_t n;
  while ((n = fread(tampon, 1, sizeof tampon, nm)) > 0) sortie.append(tampon, n);
  ASSERT_EQ(pclose(nm), 0);
  std::istringstream lignes(sortie);
  std::string adresse, type, nom;
  int symboles = 0, cxx = 0;
  while (lignes >> adresse >> type >> nom) {
    ++symboles;
    const std::string espace = EspaceDeNoms(nom);
    // C names, and the standard library's instantiations.
    if (espace.empty() || espace == "std" || espace == "__gnu_cxx") continue;
    int etat = 0;
    char* clair = abi::__cxa_demangle(nom.c_str(), nullptr, nullptr, &etat);
    std::string entite = clair ? clair : nom;
    std::free(clair);
    for (const char* devant : {"typeinfo for ", "typeinfo name for ", "vtable for ", "VTT for ",
                               "virtual thunk to ", "non-virtual thunk to "}) {
      if (entite.rfind(devant, 0) == 0) entite = entite.substr(std::strlen(devant));
    }
    // "construction vtable for BASE-in-CLASS": CLASS's.
    if (entite.rfind("construction vtable for ", 0) == 0 &&
        entite.find("-in-") != std::string::npos) {
      entite = entite.substr(entite.find("-in-") + 4);
    }
    ++cxx;
    bool liste = false;
    for (const char* p : permis) liste = liste || entite.rfind(p, 0) == 0;
    EXPECT_TRUE(liste) << type << " " << entite;
  }
  EXPECT_GT(symboles, 50) << sortie;
  EXPECT_GT(cxx, 10) << "the text-mode streams are C++";
  EXPECT_NE(sortie.find(" T RegOpenKeyExA\n"), std::string::npos);
  EXPECT_NE(sortie.find(" T SupprimerArbreRegistreA\n"), std::string::npos);
}

}  // namespace
