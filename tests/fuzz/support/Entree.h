// Takes a fuzz input apart: small numbers from the front, the rest as data.
// Past the end every number is 0, so any input, the empty one included, is a
// valid program for a target.
//
// Borrows the input (it must outlive the object); one thread.
#ifndef TESTS_FUZZ_SUPPORT_ENTREE_H_
#define TESTS_FUZZ_SUPPORT_ENTREE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

class Entree {
 public:
  Entree(const uint8_t* donnees, size_t taille) : donnees_(donnees), taille_(taille) {}

  bool Vide() const { return position_ == taille_; }
  uint8_t Octet() { return position_ < taille_ ? donnees_[position_++] : 0; }
  // A number in [0, n); REQUIRES: 0 < n <= 65536.
  uint32_t Nombre(uint32_t n) {
    uint32_t brut = n <= 256 ? Octet() : (Octet() | uint32_t{Octet()} << 8);
    return brut % n;
  }
  // At most n bytes from the front.
  std::string Octets(size_t n) {
    size_t pris = n < taille_ - position_ ? n : taille_ - position_;
    std::string texte(reinterpret_cast<const char*>(donnees_ + position_), pris);
    position_ += pris;
    return texte;
  }
  std::string Reste() { return Octets(taille_ - position_); }

 private:
  const uint8_t* donnees_;
  size_t taille_;
  size_t position_ = 0;
};

}  // namespace fuzz

#endif  // TESTS_FUZZ_SUPPORT_ENTREE_H_
