// The built Ecritures.so, loaded for one test with its four entry points.
#ifndef TESTS_ECRITURES_COMPOSANT_MODULE_ECRITURES_H_
#define TESTS_ECRITURES_COMPOSANT_MODULE_ECRITURES_H_

#include <string>

#include "server/enregistrement/ServeurCharge.h"

namespace essai {

inline const std::string kEcritures = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/Ecritures.so";

// Loads the module at chemin; unloads it when the object ends. Not copied.
class ModuleEcritures : public ServeurCharge {
 public:
  explicit ModuleEcritures(const std::string& chemin = kEcritures) : ServeurCharge(chemin) {}
};

}  // namespace essai

#endif  // TESTS_ECRITURES_COMPOSANT_MODULE_ECRITURES_H_
