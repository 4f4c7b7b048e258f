// The tree mode's memory of its last run, kept beside the pages in
// PAGE_DIR/.quelvar-manifeste: for each page it wrote, the source's identity,
// its lines and include names, the files those names led to, and the
// page's own identity; for the run, the program's version and the options
// that shape the pages. A page whose record still holds is left alone; a
// page is removed only when a record says this program wrote it and the
// page is still that file.
//
// A text file, one record per line, fields separated by tabs; paths have
// their tabs, line feeds and backslashes escaped. Read and written by the
// tree's entry point only.
#ifndef CLIENT_MANIFESTE_H_
#define CLIENT_MANIFESTE_H_

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client/AnalyseSource.h"
#include "client/ArbreSource.h"
#include "client/LotPages.h"

struct EnregistrementPage {
  std::string chemin;  // the source's, relative to SOURCE_DIR
  EtatSource source;
  AnalyseSource analyse;
  // Per include name, the path of the file it led to, or "" for none.
  std::vector<std::string> cibles;
  EtatPage page;
};

struct Manifeste {
  static constexpr const char* kNom = ".quelvar-manifeste";

  std::string version;
  std::string options;  // the page options and the title's spelling
  EtatPage index;       // of the index this program wrote
  std::vector<EnregistrementPage> pages;

  // The record of the source at chemin, or null.
  const EnregistrementPage* Trouver(const std::string& chemin) const;
  EnregistrementPage* Trouver(const std::string& chemin) {
    return const_cast<EnregistrementPage*>(std::as_const(*this).Trouver(chemin));
  }
  // Builds the index that Trouver reads; after any change to pages.
  void Indexer();

  // The manifest's text, and the manifest read back from it. Lire returns
  // false for a text that is not one (a damaged or foreign file), leaving
  // *manifeste empty.
  std::string Texte() const;
  static bool Lire(const std::string& texte, Manifeste* manifeste);

 private:
  std::unordered_map<std::string, size_t> index_;
};

#endif  // CLIENT_MANIFESTE_H_
