// Which file of the tree an #include names, as a compiler given the tree's
// -I directories would find it: "x" beside the including file first, then
// as <x>; <x> in the -I directories in their order; #include_next in those
// after the one the including file lies in. Links inside the tree are
// followed to their target; a name that leads out of the tree, or to
// nothing, names no file.
//
// Reads an ArbreSource that it does not own; thread-safe once made.
#ifndef CLIENT_RESOLUTION_INCLUSIONS_H_
#define CLIENT_RESOLUTION_INCLUSIONS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/AnalyseSource.h"
#include "client/ArbreSource.h"

class ResolutionInclusions {
 public:
  // repertoires: the -I directories, relative to the tree and normalised
  // ("" for the tree itself). racine_reelle: the tree's absolute path
  // without links, for links that name a place of the tree absolutely.
  // REQUIRES: arbre outlives the object.
  ResolutionInclusions(const ArbreSource& arbre, std::vector<std::string> repertoires,
                       std::string racine_reelle);

  // The index in arbre.Fichiers() of the file that inclusion, in the file
  // at inclant, names; -1 when it names none of the tree.
  int64_t Resoudre(const std::string& inclant, const Inclusion& inclusion) const;

  // The regular file that chemin (relative to the tree, possibly through
  // links, "." and "..") leads to, as an index in arbre.Fichiers(); -1 when
  // it leads to nothing, to a directory or out of the tree.
  int64_t Suivre(std::string_view chemin) const;

 private:
  const ArbreSource& arbre_;
  const std::vector<std::string> repertoires_;
  const std::string racine_reelle_;
};

// chemin made relative and normalised: "." and empty components dropped,
// ".." taking one away. False when it is absolute or climbs above its
// start.
bool NormaliserRelatif(std::string_view chemin, std::string* normalise);

#endif  // CLIENT_RESOLUTION_INCLUSIONS_H_
