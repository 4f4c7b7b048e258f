// How the page reaches its path without ever losing the one it replaces.
//
// A page that is a regular file, or none yet, is written to a temporary file
// created beside it and renamed over it only once the whole conversion has
// succeeded and the file is on disk: until then, and after any failure or
// signal, the old page keeps every byte. A rename replaces the name itself
// and never writes through a link, so no link put in the page's place can
// make quelvar write another file. A symbolic link is followed, to the file
// that the chain of links ends at: that file is replaced (or created, where
// the chain ends at nothing) and the link stays a link. A page with other
// hard links becomes a new file under this name; the others keep the old
// one. Any other page (a terminal, a pipe, a device) is written straight,
// by the writer (OuvrirPageDirecte).
//
// Owned by the entry point and used by its thread alone; the writer writes
// through a descriptor of its own (Creer). The destructor removes the
// temporary file unless it was renamed.
#ifndef CLIENT_PAGE_PROVISOIRE_H_
#define CLIENT_PAGE_PROVISOIRE_H_

#include <sys/types.h>

#include <string>

#include "client/Descripteur.h"
#include "client/Fichiers.h"

class PageProvisoire {
 public:
  // chemin: the page path as given, which every message names.
  explicit PageProvisoire(const std::string& chemin) : chemin_(chemin) {}
  ~PageProvisoire();
  PageProvisoire(const PageProvisoire&) = delete;
  PageProvisoire& operator=(const PageProvisoire&) = delete;

  // Finds where the page goes: the file the path names, through any chain
  // of symbolic links, and opens its directory. Returns an empty string, or
  // the reason, naming the page (a directory missing or out of reach, a
  // loop of links, a page the user may not write, a page that changed while
  // it was looked up).
  std::string Resoudre();

  // Whether the page is written straight to its path: Resoudre found
  // neither a regular file nor nothing there.
  bool Directe() const { return directe_; }

  // Whether the file that the page would replace now is the file of
  // identite (itself, or another name of it). REQUIRES: Resoudre succeeded.
  bool Remplacerait(const IdentiteFichier& identite) const;

  // Creates the temporary file, exclusively and never through a link, with
  // the mode of the page it replaces (and its group, where the system lets
  // it), or that of a new file (0666 less the umask), and sets *ecriture to
  // a descriptor of it for the writer. Returns an empty string, or the
  // reason, naming the page. REQUIRES: Resoudre succeeded; !Directe().
  std::string Creer(Descripteur* ecriture);

  // Puts the written file on disk and renames it over the page. Returns an
  // empty string, or the reason, naming the page; the temporary file is
  // then removed when the object ends, and the page is as it was.
  // REQUIRES: Creer succeeded; the writer has closed its descriptor.
  std::string Valider();

 private:
  // modele (translated: the page, then the system's reason) with the page
  // named and the reason for erreur.
  std::string Echec(const char* modele, int erreur) const;
  // Why the page is not replaced when it changed during the look-up.
  std::string Change() const;

  const std::string chemin_;
  bool directe_ = false;
  // The file to replace: its name in this directory.
  Descripteur repertoire_;
  std::string nom_;
  // Whether there is one, and its mode and group to keep.
  bool existe_ = false;
  mode_t mode_ = 0;
  gid_t groupe_ = 0;
  Descripteur provisoire_;
  // Empty when no temporary file is left to remove.
  std::string nom_provisoire_;
};

#endif  // CLIENT_PAGE_PROVISOIRE_H_
