// Source text taken out of the source buffer and not yet cut into tokens.
//
// The reader usually runs far ahead, so the pending text is often the whole
// rest of the file while tokens are cut one at a time off its front. Bytes
// are therefore dropped by moving a start index; the dead prefix is given
// back only once it outweighs the live text, so cutting a token costs in
// proportion to the token, not to what is pending.
//
// Owned by the processing thread (or a test); not thread-safe.
#ifndef CLIENT_TEXTE_EN_ATTENTE_H_
#define CLIENT_TEXTE_EN_ATTENTE_H_

#include <cstddef>
#include <string>
#include <string_view>

class TexteEnAttente {
 public:
  TexteEnAttente() = default;
  explicit TexteEnAttente(std::string_view texte) { Ajouter(texte); }
  TexteEnAttente(const TexteEnAttente&) = delete;
  TexteEnAttente& operator=(const TexteEnAttente&) = delete;

  // Appends texte at the back; bytes pass unchanged, NUL included.
  void Ajouter(std::string_view texte) { octets.append(texte.data(), texte.size()); }

  // Drops the first n bytes. REQUIRES: n <= Taille().
  void Retirer(size_t n) {
    debut += n;
    // Once per token: the rare compaction stays out of line.
    if (debut == octets.size() || (debut >= kPrefixeMinimal && debut >= octets.size() - debut)) {
      Compacter();
    }
  }

  // The pending bytes, valid until the next Ajouter or Retirer.
  std::string_view Vue() const {
    return std::string_view(octets.data() + debut, octets.size() - debut);
  }
  size_t Taille() const { return octets.size() - debut; }
  bool Vide() const { return debut == octets.size(); }

 private:
  // Below this, a dead prefix is not worth a move of the live text.
  static constexpr size_t kPrefixeMinimal = 4096;

  void Compacter();

  std::string octets;  // live text is octets[debut, end)
  size_t debut = 0;
};

#endif  // CLIENT_TEXTE_EN_ATTENTE_H_
