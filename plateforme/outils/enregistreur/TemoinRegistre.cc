/*
 * Stands in front of another registry store, forwards each operation to it and remembers the last
 * code that points at the registry file itself. Results pass through Noter, which hands the code
 * back unchanged, so the caller sees exactly what the store below answered. The code kept in
 * faute_ is read through Faute, and CauseRegistre puts it into words.
 */
#include "TemoinRegistre.h"

#include "plateforme/langue.h"

namespace enregistreur {

using plateforme::CheminCle;
using plateforme::IdCle;
using plateforme::ValeurRegistre;

TemoinRegistre::TemoinRegistre(std::shared_ptr<plateforme::MagasinRegistre> dessous)
    : dessous_(std::move(dessous)) {}

LONG TemoinRegistre::Noter(LONG code) {
  switch (code) {
    case ERROR_BUSY:
    case ERROR_DISK_FULL:
    case ERROR_BADDB:
    case ERROR_TOO_MANY_OPEN_FILES:
    case ERROR_ACCESS_DENIED:
    case ERROR_CANTOPEN:
    case ERROR_REGISTRY_IO_FAILED:
      // A later success does not erase the mark: ERROR_BUSY then ERROR_SUCCESS leaves ERROR_BUSY,
      // while a following ERROR_DISK_FULL replaces it.
      faute_.store(code);
      break;
    // Success and ordinary answers such as ERROR_FILE_NOT_FOUND leave the earlier mark alone.
    default:
      break;
  }
  return code;
}

LONG TemoinRegistre::Ouvrir(IdCle depuis, const CheminCle& chemin, IdCle* cle) {
  return Noter(dessous_->Ouvrir(depuis, chemin, cle));
}

LONG TemoinRegistre::Creer(IdCle depuis, const CheminCle& chemin, IdCle* cle, bool* creee) {
  return Noter(dessous_->Creer(depuis, chemin, cle, creee));
}

LONG TemoinRegistre::EcrireValeur(IdCle cle, const std::string& nom, DWORD type,
                                  const std::string& donnees) {
  return Noter(dessous_->EcrireValeur(cle, nom, type, donnees));
}

LONG TemoinRegistre::LireValeur(IdCle cle, const std::string& nom, ValeurRegistre* valeur) {
  return Noter(dessous_->LireValeur(cle, nom, valeur));
}

LONG TemoinRegistre::SousCle(IdCle cle, DWORD index, std::string* nom) {
  return Noter(dessous_->SousCle(cle, index, nom));
}

LONG TemoinRegistre::ValeurNumero(IdCle cle, DWORD index, ValeurRegistre* valeur) {
  return Noter(dessous_->ValeurNumero(cle, index, valeur));
}

LONG TemoinRegistre::SupprimerCle(IdCle depuis, const CheminCle& chemin) {
  LONG code = dessous_->SupprimerCle(depuis, chemin);
  // A key with subkeys is refused as ERROR_ACCESS_DENIED too: that tells of
  // the key, not of the file.
  return code == ERROR_ACCESS_DENIED ? code : Noter(code);
}

LONG TemoinRegistre::SupprimerValeur(IdCle cle, const std::string& nom) {
  return Noter(dessous_->SupprimerValeur(cle, nom));
}

// The batch's own result is noted as well, because a batch can fail to begin or to commit without
// any operation inside it having failed.
LONG TemoinRegistre::EnUneFois(const std::function<LONG()>& corps) {
  return Noter(dessous_->EnUneFois(corps));
}

std::string CauseRegistre(LONG faute) {
  // The cases are the same codes that Noter keeps; one added there without a text here would give
  // an empty clause.
  switch (faute) {
    case ERROR_BUSY:
      return _("it is busy: another process holds it; try again once that process is done");
    case ERROR_DISK_FULL:
      return _(
          "the disk is full: no space is left to write the registry; free some space and "
          "try again");
    case ERROR_BADDB:
      return _(
          "it is damaged or is not a registry; move it aside and register the servers "
          "again");
    case ERROR_TOO_MANY_OPEN_FILES:
      return _(
          "too many open files: no file descriptor is left to open it; raise the limit "
          "(ulimit -n) or close files");
    case ERROR_ACCESS_DENIED:
      return _("access denied: the registry cannot be read or written; check its permissions");
    case ERROR_CANTOPEN:
    case ERROR_REGISTRY_IO_FAILED:
      return _("the system cannot open, read or write it; check that file and its disk");
    default:
      return "";
  }
}

}  // namespace enregistreur
