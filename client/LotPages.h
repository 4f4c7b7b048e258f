// How the tree's pages reach PAGE_DIR: each is written to a temporary file
// in its own directory, and the complete ones are put on disk and renamed
// into place in batches: one syncfs per batch (per file system) rather than
// one fsync per page, then the renames. Until its rename a page's old file
// keeps every byte; after it, the new one is whole on disk. Nothing is
// written, replaced or removed through a link: the directories were opened
// without following any (OuvertureSansLien.h), the temporary file is made
// exclusively in its directory, and a rename replaces the name itself.
//
// The temporary file has no name (O_TMPFILE) where the file system allows
// it, so that a run killed at any moment leaves nothing; it is named for
// its rename only, through /proc/self/fd, with the one-file program's name
// for a temporary page (RestesProvisoires.h). Elsewhere it is a hidden file
// of that name, which the signal guard removes (GardeSignaux.h). Either is
// held by the one-file program's lock from before it has a name, so that a
// one-file run's clean-up in the same directory leaves it alone.
//
// LotPages is shared by the tree's workers: Ajouter and Vider are
// thread-safe, and a full batch is committed by the worker that filled it,
// outside the lock, while the others go on.
#ifndef CLIENT_LOT_PAGES_H_
#define CLIENT_LOT_PAGES_H_

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "client/ArbreSource.h"
#include "client/Descripteur.h"

// What the manifest records of a page this program wrote, to know it again.
struct EtatPage {
  uint64_t peripherique = 0;
  uint64_t inoeud = 0;
  uint64_t taille = 0;
  int64_t modification = 0;  // nanoseconds

  static EtatPage De(const struct stat& etat);
  bool operator==(const EtatPage&) const = default;
};

// One page being written. Owned by one thread at a time; moves. Its end
// removes a temporary file that was never renamed.
class PageArbre {
 public:
  PageArbre() = default;
  ~PageArbre();
  PageArbre(PageArbre&& autre) noexcept { *this = std::move(autre); }
  PageArbre& operator=(PageArbre&& autre) noexcept;

  // The temporary file, open for writing; the writer gets a copy of it.
  int Fichier() const { return fichier_.Numero(); }

 private:
  friend class LotPages;
  std::shared_ptr<Descripteur> repertoire_;
  dev_t peripherique_ = 0;  // of the directory
  std::string nom_;
  Descripteur fichier_;
  uint64_t ticket_ = 0;  // the guard's, for a named temporary file; else 0
};

// What became of a page handed to Ajouter.
struct PageFaite {
  size_t indice = 0;        // as given to Ajouter
  int erreur = 0;           // 0: in place; else why not (the old page is as it was)
  bool sur_source = false;  // refused: the page's name is now a source
  EtatPage etat;            // of the page in place
};

class LotPages {
 public:
  // capacite: the most pages held before a commit (each holds a
  // descriptor). REQUIRES: arbre outlives the object.
  LotPages(size_t capacite, const ArbreSource& arbre);
  LotPages(const LotPages&) = delete;
  LotPages& operator=(const LotPages&) = delete;

  // Creates the temporary file for the page nom in the directory
  // repertoire (on device peripherique): mode 0666 less the umask.
  // Returns 0 with *page set, or an errno value.
  static int Creer(std::shared_ptr<Descripteur> repertoire, dev_t peripherique,
                   const std::string& nom, PageArbre* page);

  // Takes a complete page (its writer has closed its copy). When that fills
  // the batch, commits it and appends what became of each of its pages to
  // *faites. Throws std::bad_alloc.
  void Ajouter(size_t indice, PageArbre page, std::vector<PageFaite>* faites);

  // Commits the pages held, appending what became of each to *faites.
  void Vider(std::vector<PageFaite>* faites);

  // Puts one file on disk and renames it into place at once: for the index
  // and the manifest. Returns 0 or an errno value.
  int Valider(PageArbre page, EtatPage* etat);

 private:
  struct EnAttente {
    size_t indice;
    PageArbre page;
  };
  void Engager(std::vector<EnAttente> lot, std::vector<PageFaite>* faites);
  // Renames one page on disk into place; fills faite.
  void Placer(PageArbre& page, PageFaite& faite);

  const size_t capacite_;
  const ArbreSource& arbre_;
  std::mutex mutex_;
  std::vector<EnAttente> lot_;
};

#endif  // CLIENT_LOT_PAGES_H_
