#include "memoire.h"

#include <new>

namespace {
thread_local bool epuisee = false;
}  // namespace

namespace essai {
MemoireEpuisee::MemoireEpuisee() { epuisee = true; }
MemoireEpuisee::~MemoireEpuisee() { epuisee = false; }
}  // namespace essai

// Only the nothrow forms are replaced, and they take their memory from the
// ordinary form, so that the ordinary deletes (and the sanitizers) match.
void* operator new(std::size_t taille, const std::nothrow_t&) noexcept {
  if (epuisee) return nullptr;
  try {
    return ::operator new(taille);
  } catch (...) {
    return nullptr;
  }
}
