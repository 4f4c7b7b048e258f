// PAGE_DIR/index.html: the tree's files folder by folder, each with its size
// and lines and a link to its page. A page of its own (HTML5, UTF-8), not
// one of the converter's: its words are fixed, so the index depends on the
// tree alone.
#ifndef CLIENT_INDEX_ARBRE_H_
#define CLIENT_INDEX_ARBRE_H_

#include <cstdint>
#include <string>
#include <vector>

struct EntreeIndex {
  std::string chemin;  // the source's, relative to SOURCE_DIR
  uint64_t taille = 0;
  uint64_t lignes = 0;
};

// The index's text. titre: the tree as the user named it. entrees may come
// in any order; they are listed by folder, then by name.
std::string TexteIndex(const std::string& titre, std::vector<EntreeIndex> entrees);

// texte with '&', '<', '>' and '"' as entities.
std::string EchapperHtml(const std::string& texte);

#endif  // CLIENT_INDEX_ARBRE_H_
