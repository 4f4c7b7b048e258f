// How the page reaches its path without ever losing the one it replaces.
//
// A page that is a regular file, or none yet, is written to a temporary file
// created beside it and renamed over it only once the whole conversion has
// succeeded and the file is on disk: until then, and after any failure or
// signal, the old page keeps every byte. The file has no name until then
// where the file system allows it (O_TMPFILE), so that even a kill leaves
// nothing behind; what a kill leaves elsewhere, the next run removes
// (RestesProvisoires). A rename replaces the name itself and never writes
// through a link, so no link put in the page's place can make quelvar write
// another file. A symbolic link is followed only where it may be trusted
// (PlacePage), to the file that the chain of links ends at: that file is
// replaced (or created, where the chain ends at nothing) and the link stays
// a link. A page with other hard links becomes a new file under this name;
// the others keep the old one.
//
// A page that no new file beside it could stand in for is written in place
// instead (CopieEnPlace), from a complete copy made in $TMPDIR: where its
// directory takes no new file, where the new file could not keep the page's
// owner, group or access control list, and for a regular file that only a
// link of the system's (/dev/stdout) leads to. Another user's page in a
// sticky directory is never written in place, as the kernel's
// protected_regular would have it.
//
// Any other page (a terminal, a pipe, a device) is written straight: the
// very file that was looked up, opened here, or by the writer
// (OuvrirPageDirecte) for a named pipe that has no reader yet.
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
  bool Directe() const { return maniere_ == Maniere::kDirecte; }

  // Whether the file that the page would replace (or be written into) now
  // is the file of identite (itself, or another name of it). REQUIRES:
  // Resoudre succeeded.
  bool Remplacerait(const IdentiteFichier& identite) const;

  // Creates the temporary file, exclusively and never through a link, with
  // the owner, group, mode and access control list of the page it replaces
  // (AttributsPage), or the mode of a new file (0666 less the umask), and
  // sets *ecriture to a descriptor of it for the writer. A page written in
  // place is opened for writing here, and its temporary file made in
  // $TMPDIR. For a page written straight, sets *ecriture to the very file
  // Resoudre found, open for writing, or leaves it for the writer to open
  // by path (a named pipe with no reader yet). Returns an empty string, or
  // the reason, naming the page. REQUIRES: Resoudre succeeded.
  std::string Creer(Descripteur* ecriture);

  // Puts the written file on disk and renames it over the page, or copies
  // it into the page. Returns an empty string, or the reason, naming the
  // page; the temporary file is then removed when the object ends, and the
  // page is as it was, but after a copy that failed half-way (the reason
  // says so). REQUIRES: Creer succeeded, not for a page written straight;
  // the writer has closed its descriptor.
  std::string Valider();

 private:
  enum class Maniere {
    kDirecte,    // written straight
    kRemplacee,  // replaced by a rename
    kEnPlace,    // copied into
  };

  // modele (translated: the page, then the system's reason) with the page
  // named and the reason for erreur.
  std::string Echec(const char* modele, int erreur) const;
  std::string OuvrirDirecte(Descripteur* ecriture);
  // Makes the temporary file beside the page, or goes on in place where it
  // cannot stand in for the page.
  std::string CreerRemplacante(Descripteur* ecriture);
  // In place after `pourquoi` (the errno value of what prevented the
  // replacement), unless another user's page in a sticky directory.
  std::string PasserEnPlace(int pourquoi, Descripteur* ecriture);
  std::string CreerEnPlace(Descripteur* ecriture);
  std::string ValiderRemplacante();
  std::string ValiderEnPlace();
  // The temporary file in the directory open as repertoire, opened with
  // options (O_WRONLY or O_RDWR) and mode: unnamed (CreerAnonyme), or
  // named (NomProvisoire, *nom) where the file system has no unnamed
  // files. Either is held (Tenir) before it has a name; a named one is
  // kept for the signal handler. Return 0 or the errno value of the failure.
  int CreerAnonyme(int repertoire, int options, mode_t mode);
  int CreerNomme(int repertoire, int options, mode_t mode, std::string* nom);
  // The temporary file is given up: removed, where it has a name.
  void Abandonner();

  const std::string chemin_;
  Maniere maniere_ = Maniere::kRemplacee;
  PlacePage place_;
  // Whether there is a page to replace, and what the new page takes from it.
  bool existe_ = false;
  AttributsPage attributs_;
  // Open, and so held, until it is renamed.
  Descripteur provisoire_;
  // Its name in the page's directory; empty while it has none, or when
  // none is left to remove.
  std::string nom_provisoire_;
  // Written in place: the page, open for writing.
  Descripteur page_;
};

#endif  // CLIENT_PAGE_PROVISOIRE_H_
