// Whether a test holds counts of what the scheduler did (switches, polls)
// to their bounds: in the long runs only (QUELVAR_LONGUE set, not 0, as
// the `longue` CTest entries and preset set it), on a machine left alone.
// Elsewhere a load of other tests would make the counts its own, and the
// runs that make them are smoke tests.
#ifndef TESTS_SUPPORT_COMPTESEXIGES_H_
#define TESTS_SUPPORT_COMPTESEXIGES_H_

#include <cstdlib>
#include <string_view>

namespace essai {

inline bool ComptesExiges() {
  const char* valeur = std::getenv("QUELVAR_LONGUE");
  return valeur != nullptr && *valeur != '\0' && std::string_view(valeur) != "0";
}

}  // namespace essai

#endif  // TESTS_SUPPORT_COMPTESEXIGES_H_
