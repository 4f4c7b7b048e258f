// Reading the registry back through the Reg* calls, for the registration
// tests: a key's values, whether it exists, and every key below it.
#ifndef TESTS_SERVER_LECTURE_REGISTRE_H_
#define TESTS_SERVER_LECTURE_REGISTRE_H_

#include <optional>
#include <string>
#include <vector>

#include "plateforme/registre.h"

namespace essai {

// A key opened for reading, closed with the object; invalid when the key
// does not exist.
class CleLue {
 public:
  CleLue(HKEY parent, const std::string& chemin) {
    if (RegOpenKeyExA(parent, chemin.c_str(), 0, KEY_READ, &cle) != ERROR_SUCCESS) cle = nullptr;
  }
  ~CleLue() {
    if (cle != nullptr) RegCloseKey(cle);
  }
  CleLue(const CleLue&) = delete;
  CleLue& operator=(const CleLue&) = delete;
  bool Existe() const { return cle != nullptr; }
  HKEY Poignee() const { return cle; }

 private:
  HKEY cle = nullptr;
};

inline bool CleExiste(const std::string& chemin) {
  return CleLue(HKEY_CLASSES_ROOT, chemin).Existe();
}

// One value of a key: its name, type and data bytes exactly as stored.
struct Valeur {
  std::string nom;
  DWORD type = 0;
  std::string donnees;
  bool operator==(const Valeur&) const = default;
};

// Every value of the key chemin, in the order the registry enumerates them;
// empty when the key is missing.
inline std::vector<Valeur> Valeurs(const std::string& chemin) {
  std::vector<Valeur> valeurs;
  CleLue cle(HKEY_CLASSES_ROOT, chemin);
  if (!cle.Existe()) return valeurs;
  for (DWORD i = 0;; ++i) {
    char nom[1024];
    DWORD tailleNom = sizeof nom;
    BYTE donnees[4096];
    DWORD tailleDonnees = sizeof donnees;
    DWORD type = 0;
    if (RegEnumValueA(cle.Poignee(), i, nom, &tailleNom, nullptr, &type, donnees, &tailleDonnees) !=
        ERROR_SUCCESS) {
      break;
    }
    valeurs.push_back({std::string(nom, tailleNom), type,
                       std::string(reinterpret_cast<char*>(donnees), tailleDonnees)});
  }
  return valeurs;
}

// The data of the default value of chemin, terminating zero included;
// nothing when the key or the value is missing.
inline std::optional<std::string> ValeurParDefaut(const std::string& chemin) {
  CleLue cle(HKEY_CLASSES_ROOT, chemin);
  if (!cle.Existe()) return std::nullopt;
  BYTE donnees[4096];
  DWORD taille = sizeof donnees;
  DWORD type = 0;
  if (RegQueryValueExA(cle.Poignee(), nullptr, nullptr, &type, donnees, &taille) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<char*>(donnees), taille);
}

// The paths of chemin and of every key below it, parents before children.
inline std::vector<std::string> Arborescence(const std::string& chemin) {
  std::vector<std::string> cles;
  CleLue cle(HKEY_CLASSES_ROOT, chemin);
  if (!cle.Existe()) return cles;
  cles.push_back(chemin);
  for (DWORD i = 0;; ++i) {
    char nom[256];
    DWORD taille = sizeof nom;
    if (RegEnumKeyExA(cle.Poignee(), i, nom, &taille, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
      break;
    }
    for (std::string& c : Arborescence(chemin + "\\" + std::string(nom, taille))) {
      cles.push_back(std::move(c));
    }
  }
  return cles;
}

}  // namespace essai

#endif  // TESTS_SERVER_LECTURE_REGISTRE_H_
