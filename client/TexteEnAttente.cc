#include "client/TexteEnAttente.h"

void TexteEnAttente::Compacter() {
  if (debut == octets.size()) {
    octets.clear();  // keeps the storage for the next appends
    debut = 0;
  } else {
    // The dead prefix is at least as long as the live text, so the move is
    // paid for by the bytes dropped since the last one.
    octets.erase(0, debut);
    debut = 0;
  }
}
