#include "server/ObjetsModule.h"

#include <atomic>
#include <new>

#include "bibliothèques/src/CompteurModule.h"
#include "bibliothèques/src/ObjetDuModule.h"
#include "bibliothèques/src/registry.h"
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

// The module's objects go when it is unloaded, which at the end of the
// process comes after every exit handler: a client's globals may still use
// or release components from theirs.
__attribute__((destructor)) void Decharger() { DetruireObjetsDuModule(); }

}  // namespace

bool ObjetsModulePrets() { return prets.load(std::memory_order_acquire); }
