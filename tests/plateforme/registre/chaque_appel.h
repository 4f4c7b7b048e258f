// The Reg* calls on one handle, each checked against the result it must
// give: a test that says "every call on this handle gives X" writes the
// handle, X and the names it passes, not nine near-identical lines.
#ifndef TESTS_PLATEFORME_REGISTRE_CHAQUE_APPEL_H_
#define TESTS_PLATEFORME_REGISTRE_CHAQUE_APPEL_H_

#include <gtest/gtest.h>

#include <optional>

#include "plateforme/registre.h"

namespace essai {

// What each call gives; a call left empty is not made. The names passed
// are the fields of the same kind: a subkey to create, open and delete
// below the handle, and a value to write, read and delete.
struct AppelsAttendus {
  const char* a_creer = "K";
  const char* a_ouvrir = "A\\B";
  const char* a_supprimer = "A\\B\\C";
  const char* valeur = "v";
  std::optional<LONG> creer, ouvrir, ecrire, lire, sous_cle, valeur_numero, supprimer_cle,
      supprimer_valeur, fermer;
};

// Every call but RegCloseKey gives `code`.
inline AppelsAttendus ToutDonne(LONG code) {
  AppelsAttendus a;
  a.creer = a.ouvrir = a.ecrire = a.lire = a.sous_cle = a.valeur_numero = a.supprimer_cle =
      a.supprimer_valeur = code;
  return a;
}

// Makes the calls of `attendus` on `cle`, RegCloseKey last, and checks each
// result, the failure naming the call. A key a call opens is closed again.
inline void VerifierAppels(HKEY cle, const AppelsAttendus& attendus) {
  HKEY ouverte = nullptr;
  char nom[16];
  DWORD taille = sizeof nom;
  auto fermer_ouverte = [&ouverte] {
    if (ouverte != nullptr) RegCloseKey(ouverte);
    ouverte = nullptr;
  };
  if (attendus.creer) {
    EXPECT_EQ(RegCreateKeyExA(cle, attendus.a_creer, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &ouverte, nullptr),
              *attendus.creer)
        << "RegCreateKeyExA";
    fermer_ouverte();
  }
  if (attendus.ouvrir) {
    EXPECT_EQ(RegOpenKeyExA(cle, attendus.a_ouvrir, 0, KEY_READ, &ouverte), *attendus.ouvrir)
        << "RegOpenKeyExA";
    fermer_ouverte();
  }
  if (attendus.ecrire) {
    EXPECT_EQ(
        RegSetValueExA(cle, attendus.valeur, 0, REG_BINARY, reinterpret_cast<const BYTE*>("ab"), 2),
        *attendus.ecrire)
        << "RegSetValueExA";
  }
  if (attendus.lire) {
    char donnees[16];
    DWORD taille_donnees = sizeof donnees;
    EXPECT_EQ(RegQueryValueExA(cle, attendus.valeur, nullptr, nullptr,
                               reinterpret_cast<BYTE*>(donnees), &taille_donnees),
              *attendus.lire)
        << "RegQueryValueExA";
  }
  if (attendus.sous_cle) {
    EXPECT_EQ(RegEnumKeyExA(cle, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr),
              *attendus.sous_cle)
        << "RegEnumKeyExA";
  }
  if (attendus.valeur_numero) {
    taille = sizeof nom;
    EXPECT_EQ(RegEnumValueA(cle, 0, nom, &taille, nullptr, nullptr, nullptr, nullptr),
              *attendus.valeur_numero)
        << "RegEnumValueA";
  }
  if (attendus.supprimer_cle) {
    EXPECT_EQ(RegDeleteKeyA(cle, attendus.a_supprimer), *attendus.supprimer_cle) << "RegDeleteKeyA";
  }
  if (attendus.supprimer_valeur) {
    EXPECT_EQ(RegDeleteValueA(cle, attendus.valeur), *attendus.supprimer_valeur)
        << "RegDeleteValueA";
  }
  if (attendus.fermer) {
    EXPECT_EQ(RegCloseKey(cle), *attendus.fermer) << "RegCloseKey";
  }
}

}  // namespace essai

#endif  // TESTS_PLATEFORME_REGISTRE_CHAQUE_APPEL_H_
