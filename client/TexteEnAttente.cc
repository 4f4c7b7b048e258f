#include "client/TexteEnAttente.h"

#include <cstdint>
#include <cstdlib>
#include <new>

TexteEnAttente::~TexteEnAttente() { std::free(octets); }

void TexteEnAttente::Compacter() {
  if (debut != taille) {
    // The dead prefix is at least as long as the live text, so the move is
    // paid for by the bytes dropped since the last one.
    std::memmove(octets, octets + debut, taille - debut);
  }
  taille -= debut;
  debut = 0;  // the block is kept for the next appends
  if (capacite > kCapaciteGardee) Reduire();
}

void TexteEnAttente::Reduire() {
  if (taille > capacite / 4) return;
  const size_t voulue = taille < 4096 / 2 ? 4096 : 2 * taille;
  void* bloc = std::realloc(octets, voulue);
  if (bloc == nullptr) return;
  octets = static_cast<char*>(bloc);
  capacite = voulue;
}

void TexteEnAttente::Agrandir(size_t n) {
  if (n > SIZE_MAX / 2 - taille) throw std::bad_alloc();
  size_t voulue = capacite < 4096 ? 4096 : 2 * capacite;
  if (voulue < taille + n) voulue = taille + n;
  void* bloc = std::realloc(octets, voulue);
  if (bloc == nullptr) throw std::bad_alloc();
  octets = static_cast<char*>(bloc);
  capacite = voulue;
}
