#include "server/ObjetsModule.h"

#include <atomic>
#include <new>

#include "CompteurModule.h"
#include "registry.h"
#include "server/ChainesEnregistrement.h"
#include "server/ListeMotsCles.h"
#include "server/TableEntites.h"

namespace {

std::atomic<bool> prets{false};

bool Construire() {
  try {
    ListeMotsCles::Instance();
    ChainesEnregistrement::Instance();
    TableEntites::Instance();
    CompteurModule::Instance();
    separateur();
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

// The only load-time initialiser of the server that touches the module-wide
// objects; nothing else in the module runs before it.
struct Chargement {
  Chargement() { prets.store(Construire(), std::memory_order_release); }
};
const Chargement chargement;

}  // namespace

bool ObjetsModulePrets() { return prets.load(std::memory_order_acquire); }
