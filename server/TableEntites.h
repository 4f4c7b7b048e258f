// The HTML text of each of the 256 byte values: ASCII stands for itself, the
// three mark-up bytes, the guillemets and the French accented letters of
// Windows-1252 become character entities, every other byte above 127 is
// empty.
//
// One instance for the whole module (Instance()), built at load before any
// export can run and never changed afterwards; read-only, so any number of
// threads may read it at once. Never copied.
#ifndef SERVER_TABLE_ENTITES_H_
#define SERVER_TABLE_ENTITES_H_

#include <array>
#include <string>

class TableEntites {
 public:
  // Fills the 256 entries. Throws std::bad_alloc when memory runs out.
  TableEntites();
  TableEntites(const TableEntites&) = delete;
  TableEntites& operator=(const TableEntites&) = delete;

  // The text of byte octet (every value 0 to 255 has one, possibly empty).
  const std::string& Texte(unsigned char octet) const { return textes[octet]; }

  // The module-wide table, built by the first call (the module's load-time
  // initialiser makes that call) and destroyed at unload.
  // Inline, so that the per-call check that it is built is a load and a
  // branch in the caller rather than a call.
  static const TableEntites& Instance() {
    static const TableEntites table;
    return table;
  }

 private:
  std::array<std::string, 256> textes;
};

#endif  // SERVER_TABLE_ENTITES_H_
