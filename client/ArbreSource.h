// The source tree of the tree mode, as one walk found it: every regular
// file, symbolic link and directory below SOURCE_DIR, by relative path.
//
// The walk goes through opened directories and never follows a link, so it
// cannot leave SOURCE_DIR; a directory met twice (a bind mount inside the
// tree) is walked once, so it ends. Hidden directories (".git") and the
// directory of the pages are left out.
//
// Built by one call of Parcourir (which shares the walk out over threads of
// its own); read-only afterwards, and then safe to read from any number of
// threads.
#ifndef CLIENT_ARBRE_SOURCE_H_
#define CLIENT_ARBRE_SOURCE_H_

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "client/Fichiers.h"

// What the tree records of a source to tell, next time, whether it changed.
struct EtatSource {
  uint64_t peripherique = 0;
  uint64_t inoeud = 0;
  uint64_t taille = 0;
  int64_t modification = 0;  // nanoseconds
  int64_t changement = 0;    // nanoseconds

  static EtatSource De(const struct stat& etat);
  bool operator==(const EtatSource&) const = default;
};

class ArbreSource {
 public:
  enum class Genre : uint8_t { kRepertoire, kFichier, kLien };
  struct Noeud {
    Genre genre = Genre::kRepertoire;
    uint32_t fichier = 0;  // for a file: its index in Fichiers()
    std::string cible;     // for a link: what it holds
  };
  struct Fichier {
    std::string chemin;  // relative to SOURCE_DIR, components joined by '/'
    EtatSource etat;
    bool convertible = false;     // a C or C++ file by its extension
    bool sans_extension = false;  // no '.' in its name but in first place
  };

  ArbreSource() = default;
  ArbreSource(const ArbreSource&) = delete;
  ArbreSource& operator=(const ArbreSource&) = delete;

  // Walks the directory open as racine, leaving out the directory pages
  // (the page directory, wherever it is). For each directory that cannot be
  // read, appends to *echecs the message naming it (nom_racine, the tree as
  // the user spelled it, then the relative path). Files are by folder, then by
  // name.
  // Throws std::bad_alloc when memory runs out.
  // The walk is shared out over up to taches threads, by directory.
  void Parcourir(int racine, const std::string& nom_racine, const IdentiteFichier& pages,
                 int taches, std::vector<std::string>* echecs);

  const std::vector<Fichier>& Fichiers() const { return fichiers_; }
  // The entry at chemin (relative, normalised; "" is the tree itself), or
  // null.
  const Noeud* Trouver(const std::string& chemin) const;
  // Whether etat is of one of the tree's regular files (under any name).
  bool EstUneSource(const struct stat& etat) const;

 private:
  struct Cle {
    uint64_t peripherique, inoeud;
    bool operator==(const Cle&) const = default;
  };
  struct HacheCle {
    size_t operator()(const Cle& c) const {
      return std::hash<uint64_t>()(c.inoeud * 31 + c.peripherique);
    }
  };

  std::vector<Fichier> fichiers_;
  std::unordered_map<std::string, Noeud> noeuds_;
  std::unordered_set<Cle, HacheCle> identites_;
};

// Whether nom (the last component) has one of the C and C++ extensions,
// whatever their case.
bool ExtensionConvertible(std::string_view nom);

#endif  // CLIENT_ARBRE_SOURCE_H_
