/*
 * Each store operation first passes through one gate, Passer, which counts the call and decides
 * whether it fails; when it may go on, its arguments go unchanged to the wrapped store. The
 * failure plans and call counts are kept per operation under one mutex, which is released before
 * the wrapped store runs. Plans can therefore change between calls, even from inside a batch.
 */
#include "plateforme/registre_magasin.h"

namespace plateforme {

MagasinDefaillant::MagasinDefaillant(std::shared_ptr<MagasinRegistre> dessous)
    : dessous_(std::move(dessous)) {}

MagasinDefaillant::~MagasinDefaillant() = default;

void MagasinDefaillant::FaireEchouer(OperationMagasin operation, LONG code, int apres) {
  std::lock_guard<std::mutex> verrou(mutex_);
  // Replaces any earlier plan, its remaining countdown included; the call count carries on.
  pannes_[operation] = Panne{code, apres};
}

void MagasinDefaillant::Retablir(OperationMagasin operation) {
  std::lock_guard<std::mutex> verrou(mutex_);
  pannes_.erase(operation);
}

int MagasinDefaillant::Appels(OperationMagasin operation) const {
  std::lock_guard<std::mutex> verrou(mutex_);
  auto it = appels_.find(operation);
  return it == appels_.end() ? 0 : it->second;
}

// With `apres` = 2, calls one and two bring it to 1 then 0 and go through; the third returns the
// code.
LONG MagasinDefaillant::Passer(OperationMagasin operation) {
  std::lock_guard<std::mutex> verrou(mutex_);
  ++appels_[operation];
  auto it = pannes_.find(operation);
  if (it == pannes_.end()) return ERROR_SUCCESS;
  if (it->second.apres > 0) {
    --it->second.apres;
    return ERROR_SUCCESS;
  }
  // The plan stays at 0, so later calls fail too until Retablir or a new FaireEchouer.
  return it->second.code;
}

LONG MagasinDefaillant::Ouvrir(IdCle depuis, const CheminCle& chemin, IdCle* cle) {
  // Works because ERROR_SUCCESS is 0; on failure `*cle` is left unwritten.
  if (LONG code = Passer(OperationMagasin::Ouvrir)) return code;
  return dessous_->Ouvrir(depuis, chemin, cle);
}

LONG MagasinDefaillant::Creer(IdCle depuis, const CheminCle& chemin, IdCle* cle, bool* creee) {
  if (LONG code = Passer(OperationMagasin::Creer)) return code;
  return dessous_->Creer(depuis, chemin, cle, creee);
}

LONG MagasinDefaillant::EcrireValeur(IdCle cle, const std::string& nom, DWORD type,
                                     const std::string& donnees) {
  if (LONG code = Passer(OperationMagasin::EcrireValeur)) return code;
  return dessous_->EcrireValeur(cle, nom, type, donnees);
}

LONG MagasinDefaillant::LireValeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur) {
  if (LONG code = Passer(OperationMagasin::LireValeur)) return code;
  return dessous_->LireValeur(cle, nom, valeur);
}

LONG MagasinDefaillant::SousCle(IdCle cle, DWORD index, std::string* nom) {
  if (LONG code = Passer(OperationMagasin::SousCle)) return code;
  return dessous_->SousCle(cle, index, nom);
}

LONG MagasinDefaillant::ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur) {
  if (LONG code = Passer(OperationMagasin::ValeurNumero)) return code;
  return dessous_->ValeurNumero(cle, index, valeur);
}

LONG MagasinDefaillant::SupprimerCle(IdCle depuis, const CheminCle& chemin) {
  if (LONG code = Passer(OperationMagasin::SupprimerCle)) return code;
  return dessous_->SupprimerCle(depuis, chemin);
}

LONG MagasinDefaillant::SupprimerValeur(IdCle cle, const std::string& nom) {
  if (LONG code = Passer(OperationMagasin::SupprimerValeur)) return code;
  return dessous_->SupprimerValeur(cle, nom);
}

LONG MagasinDefaillant::EnUneFois(Lot lot, const std::function<LONG()>& corps) {
  // A failure here means `corps` never runs. Passer has released mutex_, which is not recursive,
  // so operations in `corps` can take it again without deadlock.
  if (LONG code = Passer(OperationMagasin::EnUneFois)) return code;
  return dessous_->EnUneFois(lot, corps);
}

}  // namespace plateforme
