#include "client/TexteEnAttente.h"

namespace {
// Below this, a dead prefix is not worth a move of the live text.
constexpr size_t kPrefixeMinimal = 4096;
}  // namespace

void TexteEnAttente::Retirer(size_t n) {
  debut += n;
  if (debut == octets.size()) {
    octets.clear();  // keeps the storage for the next appends
    debut = 0;
  } else if (debut >= kPrefixeMinimal && debut >= octets.size() - debut) {
    // The dead prefix is at least as long as the live text, so the move is
    // paid for by the bytes dropped since the last one.
    octets.erase(0, debut);
    debut = 0;
  }
}
