// The test seams under the registry calls, in the test build of
// libplateforme.so alone (plateforme_essais, which the tests link in place
// of the shipped library, under the same name, so that a server a test
// loads calls the same store): a store in memory, a store that fails
// chosen operations, and the installation of either under the Reg* calls.
// Tests install a store to make one chosen operation fail, which no real
// file can be made to do on demand (e.g. a value write refused while key
// creation succeeds).
#ifndef PLATEFORME_ESSAIS_PLATEFORME_REGISTRE_MAGASIN_H_
#define PLATEFORME_ESSAIS_PLATEFORME_REGISTRE_MAGASIN_H_

#include <map>
#include <memory>
#include <mutex>

#include "registre/magasin.h"

namespace plateforme {

// A store in memory, empty but for the root, gone with the last reference.
PLATEFORME_ESSAI_API std::shared_ptr<MagasinRegistre> CreerMagasinMemoire();

// Makes `magasin` the store of every later call on HKEY_CLASSES_ROOT in this
// process; nullptr restores the default (the SQLite file of CheminRegistre()).
// Handles already open keep the store they were opened in.
PLATEFORME_ESSAI_API void InstallerMagasin(std::shared_ptr<MagasinRegistre> magasin);
PLATEFORME_ESSAI_API void RestaurerMagasinParDefaut();

// Installs a store for its lifetime, then puts back the one installed before.
// Owned by the test that makes it; not thread-safe against other installs.
class PLATEFORME_ESSAI_API MagasinInstalle {
 public:
  explicit MagasinInstalle(std::shared_ptr<MagasinRegistre> magasin);
  ~MagasinInstalle();
  MagasinInstalle(const MagasinInstalle&) = delete;
  MagasinInstalle& operator=(const MagasinInstalle&) = delete;

 private:
  std::shared_ptr<MagasinRegistre> avant_;
};

// The operations of MagasinRegistre, to choose which ones fail.
enum class OperationMagasin {
  Ouvrir,
  Creer,
  EcrireValeur,
  LireValeur,
  SousCle,
  ValeurNumero,
  SupprimerCle,
  SupprimerValeur,
  EnUneFois,
};

// Wraps another store and makes chosen operations fail with a chosen code,
// before they reach it (so nothing changes underneath); it counts every call.
// Typical use, a registry where values cannot be written:
//
//   auto magasin = std::make_shared<MagasinDefaillant>(CreerMagasinMemoire());
//   magasin->FaireEchouer(OperationMagasin::EcrireValeur, ERROR_ACCESS_DENIED);
//   MagasinInstalle installe(magasin);
//
// Thread-safe.
class PLATEFORME_ESSAI_API MagasinDefaillant : public MagasinRegistre {
 public:
  // REQUIRES: `dessous` is not null.
  explicit MagasinDefaillant(std::shared_ptr<MagasinRegistre> dessous);
  ~MagasinDefaillant() override;

  // From now on `operation` returns `code` (not ERROR_SUCCESS); when
  // `apres` > 0, only after that many more calls of it went through.
  void FaireEchouer(OperationMagasin operation, LONG code, int apres = 0);
  // `operation` goes through again.
  void Retablir(OperationMagasin operation);
  // How many times `operation` was called, failed calls included.
  int Appels(OperationMagasin operation) const;

  LONG Ouvrir(IdCle depuis, const CheminCle& chemin, IdCle* cle) override;
  LONG Creer(IdCle depuis, const CheminCle& chemin, IdCle* cle, bool* creee) override;
  LONG EcrireValeur(IdCle cle, const std::string& nom, DWORD type,
                    const std::string& donnees) override;
  LONG LireValeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur) override;
  LONG SousCle(IdCle cle, DWORD index, std::string* nom) override;
  LONG ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur) override;
  LONG SupprimerCle(IdCle depuis, const CheminCle& chemin) override;
  LONG SupprimerValeur(IdCle cle, const std::string& nom) override;
  // Fails before `dessous` begins anything; the operations inside go
  // through this store (when it is the one installed) and fail as chosen.
  LONG EnUneFois(Lot lot, const std::function<LONG()>& corps) override;

 private:
  struct Panne {
    LONG code = ERROR_SUCCESS;
    int apres = 0;
  };
  // The code `operation` must fail with now, or ERROR_SUCCESS; counts the call.
  LONG Passer(OperationMagasin operation);

  std::shared_ptr<MagasinRegistre> dessous_;
  mutable std::mutex mutex_;
  std::map<OperationMagasin, Panne> pannes_;
  std::map<OperationMagasin, int> appels_;
};

}  // namespace plateforme

#endif  // PLATEFORME_ESSAIS_PLATEFORME_REGISTRE_MAGASIN_H_
