// The 46 keywords that the validator recognises, sorted once and searched by
// halving. The validator asks about nearly every word of a converted file,
// and most are no keyword: a word whose first byte and length no keyword has
// is refused before the search, from a small table built with the list.
// The entries that share a first byte are side by side in the sorted list,
// so the halving runs over that stretch only (at most 3 steps instead of 6),
// with the same answer as over the whole list.
//
// One instance for the whole module (Instance()), built at load before any
// export can run and never changed afterwards; read-only, so any number of
// threads may search it at once. Never copied.
#ifndef SERVER_LISTE_MOTS_CLES_H_
#define SERVER_LISTE_MOTS_CLES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bibliothèques/src/ObjetDuModule.h"

class ListeMotsCles {
 public:
  // The longest keyword: no longer word needs looking at. The build refuses
  // a keyword longer than this, and this beyond 31.
  static constexpr std::size_t kLongueurMax = 16;

  // Copies the 46 words of the constant list in their fixed order, then
  // sorts them once under the byte order of Contient. Throws std::bad_alloc when memory runs out.
  ListeMotsCles();
  ListeMotsCles(const ListeMotsCles&) = delete;
  ListeMotsCles& operator=(const ListeMotsCles&) = delete;

  // True when an entry equals mot byte for byte and length for length. Bytes
  // compare as unsigned values, so bytes above 127 and NULs inside mot are
  // ordinary bytes that match no keyword.
  bool Contient(std::string_view mot) const;
  bool Contient(const std::string& mot) const { return Contient(std::string_view(mot)); }
  // Contient for the bytes of mot up to its first NUL, found without
  // counting past the longest keyword. REQUIRES: mot is zero-terminated.
  bool ContientChaine(const char* mot) const;

  // The entries in their sorted order.
  const std::vector<std::string>& Entrees() const { return mots; }

  // The module-wide list, built by the first call (the module's load-time
  // initialiser makes that call) and destroyed at unload, after the exit
  // handlers. Inline, so that the per-call check that it is built is a load
  // and a branch in the caller rather than a call.
  static const ListeMotsCles& Instance() { return ObjetDuModule<ListeMotsCles>::Instance(); }

 private:
  // The entries that start with a given byte: mots[debut, fin), and the
  // lengths they have (bit n for length n).
  struct Tranche {
    unsigned char debut = 0;
    unsigned char fin = 0;
    uint32_t longueurs = 0;
  };

  std::vector<std::string> mots;
  Tranche tranches[256];  // by first byte; empty for the others
};

#endif  // SERVER_LISTE_MOTS_CLES_H_
