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
#include <atomic>
#include <cstdint>
#include <string>

class TableEntites {
 public:
  // The text of one byte in a form that copies without a loop: its bytes
  // (at most kOctetsCompacts) from the start of octets, its length beside.
  // Built from the strings with them; a text too long for it has
  // compacte false and is copied from its string.
  struct Compacte {
    static constexpr uint32_t kOctetsCompacts = 8;
    char octets[kOctetsCompacts];
    uint32_t longueur;
    bool compacte() const { return longueur <= kOctetsCompacts; }
  };

  // Fills the 256 entries. Throws std::bad_alloc when memory runs out.
  TableEntites();
  ~TableEntites();
  TableEntites(const TableEntites&) = delete;
  TableEntites& operator=(const TableEntites&) = delete;

  // The text of byte octet (every value 0 to 255 has one, possibly empty).
  const std::string& Texte(unsigned char octet) const { return textes[octet]; }
  // The same text, ready for the translator's copy.
  const Compacte& TexteCompact(unsigned char octet) const { return compactes[octet]; }

  // The compact texts of the module-wide table, indexed by byte, once it is
  // built (the module's load-time initialiser builds it); null before and
  // after its life. Read on every translation without the check of
  // Instance()'s guard.
  static const Compacte* CompactesPublies() { return publies_.load(std::memory_order_acquire); }

  // The module-wide table, built by the first call (the module's load-time
  // initialiser makes that call) and destroyed at unload, after the exit
  // handlers.
  // Inline, so that the per-call check that it is built is a load and a
  // branch in the caller rather than a call.
  static const TableEntites& Instance() {
    static const TableEntites& table = Publier();
    return table;
  }

 private:
  std::array<std::string, 256> textes;
  std::array<Compacte, 256> compactes{};
  // Builds the module-wide table and publishes its compact texts.
  static const TableEntites& Publier();

  static std::atomic<const Compacte*> publies_;
};

#endif  // SERVER_TABLE_ENTITES_H_
