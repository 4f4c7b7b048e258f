// Opening files and directories below a directory already open, one
// component at a time and never through a symbolic link: how the tree mode
// reaches every source under SOURCE_DIR and every page under PAGE_DIR, so
// that a link put anywhere in either tree can neither lead a read out of
// SOURCE_DIR nor a write out of PAGE_DIR.
//
// Free functions, and a cache owned by one thread.
#ifndef CLIENT_OUVERTURE_SANS_LIEN_H_
#define CLIENT_OUVERTURE_SANS_LIEN_H_

#include <memory>
#include <string>
#include <string_view>

#include "client/Descripteur.h"

// The directory chemin (components joined by '/', empty for racine itself)
// below racine, opened for reading; with creer, each missing component is
// made first (mode 0777 less the umask). Returns a descriptor, or an
// invalid one with errno set (ELOOP or ENOTDIR where a component is a
// link or no directory). REQUIRES: chemin has no "." or ".." component.
Descripteur OuvrirRepertoireSansLien(int racine, std::string_view chemin, bool creer);

// The regular file nom in the directory open as repertoire, opened for
// reading, not through a link and without waiting on a pipe put in its
// place. Returns a descriptor, or an invalid one with errno set (ELOOP for
// a link, EINVAL for anything but a regular file).
Descripteur OuvrirFichierSansLien(int repertoire, const std::string& nom);

// chemin's directory part ("" at the top) and last component.
std::string_view RepertoireDe(std::string_view chemin);
std::string_view NomDe(std::string_view chemin);

// The last directory opened below one racine, kept for the next files of
// that directory (the tree's files are handed out directory by directory).
// Owned by one thread.
class RepertoireCourant {
 public:
  RepertoireCourant(int racine, bool creer) : racine_(racine), creer_(creer) {}

  // The directory chemin below racine, shared with whoever holds it still;
  // null with errno set when it cannot be opened (and again, without a new
  // try, for the next files of that directory).
  std::shared_ptr<Descripteur> Ouvrir(std::string_view chemin);

 private:
  const int racine_;
  const bool creer_;
  bool connu_ = false;  // chemin_ was tried: repertoire_, or erreur_
  std::string chemin_;
  std::shared_ptr<Descripteur> repertoire_;
  int erreur_ = 0;
};

#endif  // CLIENT_OUVERTURE_SANS_LIEN_H_
