// A growing text buffer between one appending thread and one draining
// thread of the pipeline.
//
// Owned by the entry point for the whole run; the threads hold pointers to
// it. Thread-safe: every access to contenu is under the buffer's own mutex,
// held only for one append or one copy-and-erase. Its length is also kept in
// an atomic beside it, so that a thread that waits for room can poll it
// without the mutex.
#ifndef CLIENT_TAMPON_PARTAGE_H_
#define CLIENT_TAMPON_PARTAGE_H_

#include <atomic>
#include <cstddef>
#include <string>

#include "bibliothèques/src/Mutex.h"
#include "client/TexteEnAttente.h"

class TamponPartage {
 public:
  TamponPartage() = default;
  TamponPartage(const TamponPartage&) = delete;
  TamponPartage& operator=(const TamponPartage&) = delete;

  // False when the system could not create the buffer's mutex; the buffer
  // must then not be shared with another thread.
  bool Valide() const { return mutex.Valide(); }

  // Appends the whole of texte, bytes unchanged; an empty texte takes no
  // mutex. Throws std::bad_alloc when memory runs out, with contenu as it
  // was and the mutex released.
  void Ajouter(const std::string& texte);

  // Takes everything appended so far, in order, and leaves the buffer empty.
  // Returns an empty string when nothing is pending, without taking the
  // mutex; never waits.
  std::string Emporter();

  // How many bytes are pending, as of the last Ajouter or Emporter that ended;
  // never waits. Lock-free: it is read once per token, where a mutex pair
  // would cost as much as the token's own append.
  size_t Taille() const { return taille.load(std::memory_order_relaxed); }

 private:
  // Declared before the mutex so that the mutex (its handle) goes first.
  // A growable byte string whose short appends need no call: the HTML
  // buffer takes one per token.
  TexteEnAttente contenu;
  // contenu's length, written under the mutex; no byte is published
  // through it (Emporter takes the mutex when it is not 0), so relaxed
  // order suffices.
  std::atomic<size_t> taille{0};
  Mutex mutex;
};

#endif  // CLIENT_TAMPON_PARTAGE_H_
