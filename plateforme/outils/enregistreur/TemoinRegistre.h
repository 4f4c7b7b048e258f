// The registry as a server's registration sees it, with what went wrong.
//
// A server's registration export says only E_FAIL when a registry step
// fails: the registry's own code (busy, full disk, damaged file) stays
// inside the server. The host installs this store in front of the
// registry for the time of one export, the server's Reg* calls reach it
// (the server runs in the host's process, on its platform layer), and the
// host then names the cause.
#ifndef OUTILS_ENREGISTREUR_TEMOINREGISTRE_H_
#define OUTILS_ENREGISTREUR_TEMOINREGISTRE_H_

#include <atomic>
#include <memory>
#include <string>

#include "plateforme/registre_magasin.h"

namespace enregistreur {

// Passes every operation to the store below and keeps the code of the
// last failure that tells of the registry file itself, not of a key or a
// value (see Faute). Thread-safe, as the store below is.
class TemoinRegistre : public plateforme::MagasinRegistre {
 public:
  // REQUIRES: `dessous` is not null.
  explicit TemoinRegistre(std::shared_ptr<plateforme::MagasinRegistre> dessous);

  // The last such failure: ERROR_BUSY, ERROR_DISK_FULL, ERROR_BADDB,
  // ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED, ERROR_CANTOPEN or
  // ERROR_REGISTRY_IO_FAILED; ERROR_SUCCESS when there was none. A missing
  // key or value is no such failure.
  LONG Faute() const { return faute_.load(); }

  LONG Ouvrir(plateforme::IdCle depuis, const plateforme::CheminCle& chemin,
              plateforme::IdCle* cle) override;
  LONG Creer(plateforme::IdCle depuis, const plateforme::CheminCle& chemin, plateforme::IdCle* cle,
             bool* creee) override;
  LONG EcrireValeur(plateforme::IdCle cle, const std::string& nom, DWORD type,
                    const std::string& donnees) override;
  LONG LireValeur(plateforme::IdCle cle, const std::string& nom,
                  plateforme::ValeurRegistre* valeur) override;
  LONG SousCle(plateforme::IdCle cle, DWORD index, std::string* nom) override;
  LONG ValeurNumero(plateforme::IdCle cle, DWORD index,
                    plateforme::ValeurRegistre* valeur) override;
  LONG SupprimerCle(plateforme::IdCle depuis, const plateforme::CheminCle& chemin) override;
  LONG SupprimerValeur(plateforme::IdCle cle, const std::string& nom) override;
  LONG EnUneFois(const std::function<LONG()>& corps) override;

 private:
  // Notes `code` when it tells of the file; returns it.
  LONG Noter(LONG code);

  std::shared_ptr<plateforme::MagasinRegistre> dessous_;
  std::atomic<LONG> faute_{ERROR_SUCCESS};
};

// Why the registry failed, from TemoinRegistre::Faute, as a clause that
// follows the registry's name, in the user's language; empty for
// ERROR_SUCCESS and any other code.
std::string CauseRegistre(LONG faute);

}  // namespace enregistreur

#endif  // OUTILS_ENREGISTREUR_TEMOINREGISTRE_H_
