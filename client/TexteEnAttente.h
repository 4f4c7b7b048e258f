// Source text taken out of the source buffer and not yet cut into tokens.
//
// The reader usually runs far ahead, so the pending text is often the whole
// rest of the file while tokens are cut one at a time off its front. Bytes
// are therefore dropped by moving a start index; the dead prefix is given
// back only once it outweighs the live text, so cutting a token costs in
// proportion to the token, not to what is pending.
//
// The bytes sit in a block of malloc's, grown with realloc: the pending
// text can be most of the file, and for so large a block the C library
// moves the pages instead of copying them into fresh memory, where a
// std::string would copy everything at each doubling. Short texts, most
// tokens, are copied inline rather than through a call.
//
// Serves as the processing thread's pending text and as the contents of
// each TamponPartage (under its mutex). Owned by either; not thread-safe.
#ifndef CLIENT_TEXTE_EN_ATTENTE_H_
#define CLIENT_TEXTE_EN_ATTENTE_H_

#include <cstddef>
#include <cstring>
#include <string_view>

#include "bibliothèques/src/CopieCourte.h"

class TexteEnAttente {
 public:
  TexteEnAttente() = default;
  explicit TexteEnAttente(std::string_view texte) { Ajouter(texte); }
  ~TexteEnAttente();
  TexteEnAttente(const TexteEnAttente&) = delete;
  TexteEnAttente& operator=(const TexteEnAttente&) = delete;

  // Appends texte at the back; bytes pass unchanged, NUL included. Throws
  // std::bad_alloc when the block cannot grow (the text is then unchanged).
  void Ajouter(std::string_view texte) {
    const size_t n = texte.size();
    if (n == 0) return;
    if (n > capacite - taille) Agrandir(n);
    if (n <= kCourt) {
      CopierCourt(octets + taille, texte.data(), n);
    } else {
      std::memcpy(octets + taille, texte.data(), n);
    }
    taille += n;
  }

  // Drops the first n bytes. REQUIRES: n <= Taille().
  void Retirer(size_t n) {
    debut += n;
    // Once per token: the rare compaction stays out of line.
    if (debut == taille || (debut >= kPrefixeMinimal && debut >= taille - debut)) {
      Compacter();
    }
  }

  // Drops every byte, keeping the block for the appends to come unless it
  // is oversized (kCapaciteGardee).
  void Effacer() {
    taille = debut = 0;
    if (capacite > kCapaciteGardee) Reduire();
  }

  // The pending bytes, valid until the next Ajouter or Retirer.
  std::string_view Vue() const { return std::string_view(octets + debut, taille - debut); }
  size_t Taille() const { return taille - debut; }
  bool Vide() const { return debut == taille; }

 private:
  // Below this, a dead prefix is not worth a move of the live text.
  static constexpr size_t kPrefixeMinimal = 4096;
  // Texts up to this length are copied inline.
  static constexpr size_t kCourt = 16;
  // A block grown past this is shrunk once its live text is a small part of
  // it. The pipeline's buffers stay far below it (a few times their 2 MiB
  // limit); only a line many times that limit grows one so large, and
  // keeping it would hold that line's size in memory for the rest of the run.
  static constexpr size_t kCapaciteGardee = size_t{16} << 20;

  void Compacter();
  // Shrinks the block to what its live text needs, when that is a small
  // part of it; keeps it as it is if the system cannot.
  // REQUIRES: debut == 0.
  void Reduire();
  // Makes room for n more bytes at the back.
  void Agrandir(size_t n);

  char* octets = nullptr;  // live text is octets[debut, taille); owned
  size_t taille = 0;
  size_t capacite = 0;
  size_t debut = 0;
};

#endif  // CLIENT_TEXTE_EN_ATTENTE_H_
