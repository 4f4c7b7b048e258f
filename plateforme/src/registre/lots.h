// Batches of Reg* calls in one transaction (ExecuterLotRegistre) and the
// deletion of a subtree built on one (SupprimerArbreRegistreA).
//
// A batch runs on the store that HKEY_CLASSES_ROOT stood for when it
// began, and the calls of its thread keep that store until it ends, even
// once the batch has made the file (which would otherwise give the next
// calls a store of their own, beside the batch's open transaction).
#ifndef PLATEFORME_SRC_REGISTRE_LOTS_H_
#define PLATEFORME_SRC_REGISTRE_LOTS_H_

#include <memory>

#include "registre/magasin.h"

namespace plateforme::registre {

// The store of the batch running on the calling thread, or null outside
// any. Thread-safe (each thread its own).
const std::shared_ptr<MagasinRegistre>* MagasinDuFil();

// Makes `magasin` the calling thread's store for its lifetime, then puts
// back the one before (batches nest). Owned by the batch's frame.
// REQUIRES: `magasin` outlives this object.
class MagasinDuLot {
 public:
  explicit MagasinDuLot(const std::shared_ptr<MagasinRegistre>& magasin);
  ~MagasinDuLot();
  MagasinDuLot(const MagasinDuLot&) = delete;
  MagasinDuLot& operator=(const MagasinDuLot&) = delete;

 private:
  const std::shared_ptr<MagasinRegistre>* avant_;
};

}  // namespace plateforme::registre

#endif  // PLATEFORME_SRC_REGISTRE_LOTS_H_
