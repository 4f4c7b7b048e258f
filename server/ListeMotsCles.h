// The 46 keywords that the validator recognises, sorted once and searched by
// halving.
//
// One instance for the whole module (Instance()), built at load before any
// export can run and never changed afterwards; read-only, so any number of
// threads may search it at once. Never copied.
#ifndef SERVER_LISTE_MOTS_CLES_H_
#define SERVER_LISTE_MOTS_CLES_H_

#include <string>
#include <vector>

class ListeMotsCles {
 public:
  // Appends the 46 words in their fixed order, then sorts them once under the
  // byte order of Contient. Throws std::bad_alloc when memory runs out.
  ListeMotsCles();
  ListeMotsCles(const ListeMotsCles&) = delete;
  ListeMotsCles& operator=(const ListeMotsCles&) = delete;

  // True when an entry equals mot byte for byte and length for length. Bytes
  // compare as unsigned values, so bytes above 127 and NULs inside mot are
  // ordinary bytes that match no keyword.
  bool Contient(const std::string& mot) const;

  // The entries in their sorted order.
  const std::vector<std::string>& Entrees() const { return mots; }

  // The module-wide list, built by the first call (the module's load-time
  // initialiser makes that call) and destroyed at unload.
  static const ListeMotsCles& Instance();

 private:
  std::vector<std::string> mots;
};

#endif  // SERVER_LISTE_MOTS_CLES_H_
