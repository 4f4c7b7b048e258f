// A copy of a few bytes without a call and without a loop.
//
// Two loads and two stores of the widest power-of-two width that fits
// (1, 2, 4 or 8 bytes), overlapping in the middle, cover [0, n); nothing at
// or past n is read or written. Where one side copies what the other has
// just stored (the translator's record, then the highlighter's block), both
// use this, so that each load has the width and address of a store still
// in flight and is served from it: a wider load over narrower stores would
// wait for them to reach the cache, which costs more than the copy.
// Header-only; no state.
#ifndef BIBLIOTHEQUES_COPIE_COURTE_H_
#define BIBLIOTHEQUES_COPIE_COURTE_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace copie_courte {

template <class T>
inline void Paire(unsigned char* destination, const unsigned char* source, size_t n) {
  T debut;
  T fin;
  std::memcpy(&debut, source, sizeof(T));
  std::memcpy(&fin, source + n - sizeof(T), sizeof(T));
  std::memcpy(destination, &debut, sizeof(T));
  std::memcpy(destination + n - sizeof(T), &fin, sizeof(T));
}

}  // namespace copie_courte

// Copies n bytes of source to destination. REQUIRES: n <= 16; the ranges
// do not overlap. One byte, the commonest, is tested first.
inline void CopierCourt(void* destination, const void* source, size_t n) {
  auto* d = static_cast<unsigned char*>(destination);
  const auto* s = static_cast<const unsigned char*>(source);
  if (n == 1) {
    d[0] = s[0];
  } else if (n >= 8) {
    copie_courte::Paire<uint64_t>(d, s, n);
  } else if (n >= 4) {
    copie_courte::Paire<uint32_t>(d, s, n);
  } else if (n >= 2) {
    copie_courte::Paire<uint16_t>(d, s, n);
  }
}

#endif  // BIBLIOTHEQUES_COPIE_COURTE_H_
