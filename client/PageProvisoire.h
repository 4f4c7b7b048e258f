// How the page reaches its path without ever losing the one it replaces.
//
// A page that is a regular file, or none yet, is written to a temporary file
// created beside it and renamed over it only once the whole conversion has
// succeeded and the file is on disk: until then, and after any failure or
// signal, the old page keeps every byte. The file has no name until then
// where the file system allows it (O_TMPFILE), so that even a kill leaves
// nothing behind; what a kill leaves elsewhere, the next run removes
// (RestesProvisoires). A rename replaces the name itself
// and never writes through a link, so no link put in the page's place can
// make quelvar write another file. A symbolic link is followed only where
// it may be trusted (PlacePage), to the file that the chain of links ends
// at: that file is replaced (or created, where the chain ends at nothing)
// and the link stays a link. A page with other hard links becomes a new
// file under this name; the others keep the old one. Any other page (a
// terminal, a pipe, a device) is written straight: the very file that was
// looked up, opened here, or by the writer (OuvrirPageDirecte) for a named
// pipe that has no reader yet.
//
// Owned by the entry point and used by its thread alone; the writer writes
// through a descriptor of its own (Creer). The destructor removes the
// temporary file unless it was renamed.
#ifndef CLIENT_PAGE_PROVISOIRE_H_
#define CLIENT_PAGE_PROVISOIRE_H_

#include <sys/types.h>

#include <string>

#include "client/AttributsPage.h"
#include "client/Descripteur.h"
#include "client/Fichiers.h"
#include "client/PlacePage.h"

class PageProvisoire {
 public:
  // chemin: the page path as given, which every message names.
  explicit PageProvisoire(const std::string& chemin) : chemin_(chemin) {}
  ~PageProvisoire();
  PageProvisoire(const PageProvisoire&) = delete;
  PageProvisoire& operator=(const PageProvisoire&) = delete;

  // Finds where the page goes (TrouverPage): the file the path names,
  // through any chain of links that may be trusted. Returns an empty
  // string, or the reason, naming the page (TrouverPage's, or a page the
  // user may not write).
  std::string Resoudre();

  // Whether the page is written straight to its path: Resoudre found
  // neither a regular file nor nothing there.
  bool Directe() const { return directe_; }

  // Whether the file that the page would replace now is the file of
  // identite (itself, or another name of it). REQUIRES: Resoudre succeeded.
  bool Remplacerait(const IdentiteFichier& identite) const;

  // Creates the temporary file, exclusively and never through a link, with
  // the owner, group, mode and access control list of the page it replaces
  // (AttributsPage, as far as the system lets the user give them), or the
  // mode of a new file (0666 less the umask), and sets *ecriture to
  // a descriptor of it for the writer. For a page written straight, sets
  // *ecriture to the very file Resoudre found, open for writing, or leaves
  // it for the writer to open by path (a named pipe with no reader yet).
  // Returns an empty string, or the reason, naming the page. REQUIRES:
  // Resoudre succeeded.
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
  std::string OuvrirDirecte(Descripteur* ecriture);
  // The temporary file, in the page's directory, with mode: unnamed until
  // Valider links it, or named (NomProvisoire) where the file system has
  // no unnamed files. Either is held (Tenir) before it has a name. Return 0
  // or the errno value of the failure.
  int CreerAnonyme(mode_t mode);
  int CreerNomme(mode_t mode);

  const std::string chemin_;
  bool directe_ = false;
  PlacePage place_;
  // Whether there is one, and what the new page takes from it.
  bool existe_ = false;
  AttributsPage attributs_;
  // Open, and so held, until it is renamed.
  Descripteur provisoire_;
  // Its name; empty while it has none, or when none is left to remove.
  std::string nom_provisoire_;
};

#endif  // CLIENT_PAGE_PROVISOIRE_H_
