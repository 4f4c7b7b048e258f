// A module for the loader tests: two exports of its own, and a dependency
// (the platform layer) whose exports must not be taken for its own.
#include "plateforme/com.h"

extern "C" {

__attribute__((visibility("default"))) int EssaiValeur(void) { return 42; }

// Proves the dependency is really linked in.
__attribute__((visibility("default"))) void* EssaiAllouer(void) { return CoTaskMemAlloc(1); }

}  // extern "C"
