#include "bibliothèques/src/registry.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "bibliothèques/src/ObjetDuModule.h"
#include "plateforme/cle_ouverte.h"
#include "plateforme/com.h"
#include "plateforme/noyau.h"

namespace {

using plateforme::CleOuverte;

// The registry's largest key name, 255 bytes, and its terminating NUL.
constexpr DWORD kTailleNom = plateforme::kLongueurMaxNomCle + 1;

// The calls read names up to their first NUL: a name with one inside would
// reach another key than the one meant (a parent, for a deletion).
bool AvecNul(const std::string& nom) { return nom.find('\0') != std::string::npos; }

}  // namespace

CleRegistre::CleRegistre(HKEY r, std::string chemin, std::string sous, std::string v)
    : racine(r), cheminCle(std::move(chemin)), sousCle(std::move(sous)), valeur(std::move(v)) {}

void CleRegistre::Creer() const {
  std::string chemin = cheminCle;
  if (!sousCle.empty()) {
    chemin += separateur();
    chemin += sousCle;
  }
  if (AvecNul(chemin)) throw ErreurCreation();
  CleOuverte cle;
  if (RegCreateKeyExA(racine, chemin.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, cle.Adresse(), nullptr) != ERROR_SUCCESS) {
    throw ErreurCreation();
  }
  EcrireValeur(cle.Cle(), "");
}

void CleRegistre::Modifier(const std::string& nom) const {
  if (AvecNul(cheminCle) || AvecNul(nom)) throw ErreurOuverture();
  CleOuverte cle;
  if (RegOpenKeyExA(racine, cheminCle.c_str(), 0, KEY_SET_VALUE, cle.Adresse()) != ERROR_SUCCESS) {
    throw ErreurOuverture();
  }
  EcrireValeur(cle.Cle(), nom);
}

void CleRegistre::EcrireValeur(HKEY cle, const std::string& nom) const {
  if (valeur.empty()) return;
  // A value that was not stored would leave a registration that looks whole
  // but lacks its data, so the failure is the caller's to report.
  if (RegSetValueExA(cle, nom.empty() ? nullptr : nom.c_str(), 0, REG_SZ,
                     reinterpret_cast<const BYTE*>(valeur.c_str()),
                     static_cast<DWORD>(valeur.size() + 1)) != ERROR_SUCCESS) {
    throw ErreurEcriture();
  }
}

const std::string& separateur() {
  struct Separateur {
    const std::string texte{"\\"};
  };
  return ObjetDuModule<Separateur>::Instance().texte;
}

bool CreerCle(const std::string& cheminCle, const std::string& sousCle, const std::string& valeur) {
  try {
    CleRegistre(HKEY_CLASSES_ROOT, cheminCle, sousCle, valeur).Creer();
    return true;
  } catch (const CleRegistre::ErreurCreation&) {
  } catch (const CleRegistre::ErreurEcriture&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

bool ModifierCle(const std::string& cheminCle, const std::string& nom, const std::string& valeur) {
  try {
    CleRegistre(HKEY_CLASSES_ROOT, cheminCle, "", valeur).Modifier(nom);
    return true;
  } catch (const CleRegistre::ErreurOuverture&) {
  } catch (const CleRegistre::ErreurEcriture&) {
  } catch (const std::bad_alloc&) {
  }
  return false;
}

LONG SupprimerArborescence(HKEY parent, const std::string& nom) {
  // An empty name would open the parent itself and empty it: the whole
  // registry, from HKEY_CLASSES_ROOT.
  if (nom.empty() || AvecNul(nom)) throw CleRegistre::ErreurSuppression();
  {
    CleOuverte cle;
    if (RegOpenKeyExA(parent, nom.c_str(), 0, KEY_ALL_ACCESS, cle.Adresse()) != ERROR_SUCCESS) {
      throw CleRegistre::ErreurSuppression();
    }
    // Index 0 every time: the subkey just read has been deleted.
    for (;;) {
      char nomSousCle[kTailleNom];
      DWORD taille = kTailleNom;
      FILETIME ecriture;
      if (RegEnumKeyExA(cle.Cle(), 0, nomSousCle, &taille, nullptr, nullptr, nullptr, &ecriture) !=
          ERROR_SUCCESS) {
        break;
      }
      if (SupprimerArborescence(cle.Cle(), std::string(nomSousCle, taille)) != ERROR_SUCCESS) {
        throw CleRegistre::ErreurSuppression();
      }
    }
  }
  const LONG statut = RegDeleteKeyA(parent, nom.c_str());
  if (statut != ERROR_SUCCESS && statut != ERROR_FILE_NOT_FOUND) {
    throw CleRegistre::ErreurSuppression();
  }
  return statut;
}

std::string CheminModule(HMODULE module) {
  // The path is read whole, whatever its length: the buffer doubles until
  // the system reports a path shorter than it.
  constexpr DWORD kPremiereTaille = 512;
  constexpr DWORD kTailleMaximale = DWORD{1} << 30;
  for (DWORD taille = kPremiereTaille; taille <= kTailleMaximale; taille *= 2) {
    std::vector<char> tampon(taille);
    const DWORD dwResult = GetModuleFileNameA(module, tampon.data(), taille);
    if (dwResult == 0) EchecAffirmationRegistre("dwResult", 361);
    if (dwResult < taille) return std::string(tampon.data(), dwResult);
  }
  EchecAffirmationRegistre("dwResult", 361);
}

std::string TexteClsid(REFCLSID clsid) {
  LPOLESTR large = nullptr;
  const HRESULT hr = StringFromCLSID(clsid, &large);
  if (!SUCCEEDED(hr)) EchecAffirmationRegistre("SUCCEEDED(hr)", 425);
  std::string texte;
  try {
    for (const OLECHAR* c = large; *c != 0; ++c) texte.push_back(static_cast<char>(*c & 0xFF));
  } catch (...) {
    CoTaskMemFree(large);
    throw;
  }
  CoTaskMemFree(large);
  return texte;
}

std::string CheminClsid(const std::string& texteClsid) { return "CLSID\\" + texteClsid; }

void EchecAffirmationRegistre(const char* expression, int ligne) {
  std::fprintf(stderr, "Assertion failed: %s, file registry, line %d\n", expression, ligne);
  std::fflush(stderr);
  std::abort();
}
