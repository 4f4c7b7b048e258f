// Where the page goes, found as the system would find it but by
// descriptors: each directory is opened once and each name looked up in it
// without following a link, so that what is judged is what is then used.
//
// A symbolic link at the page is followed only when VerifierLienA trusts it
// (the link and its directory belong to root or the user, and no one else
// may write that directory): elsewhere someone else could point it at any
// file of the user's between two looks. The system's own links
// (/proc/self/fd/N, and /dev/stdout through it) lead where the system says,
// never where their text says: behind one, only the file is known, not the
// directory it lies in. The directories named
// by the path and by a link's text are the system's to resolve, as for any
// path the user names.
//
// Not thread-safe; one owner.
#ifndef CLIENT_PLACE_PAGE_H_
#define CLIENT_PLACE_PAGE_H_

#include <sys/stat.h>

#include <string>

#include "client/Descripteur.h"

struct PlacePage {
  enum class Nature {
    kNouvelle,  // nothing there: a new file nom, in repertoire
    kFichier,   // a regular file, nom in repertoire
    kAutre,     // anything else (a device, a pipe, a terminal, a directory)
  };

  Nature nature = Nature::kNouvelle;
  // The directory that holds the page, open for reading, or only for
  // lookups (O_PATH) when it may be searched but not listed. Not valid for
  // a page reached through a link of the system's.
  Descripteur repertoire;
  std::string nom;
  // The page itself, open as O_PATH (for kFichier and kAutre), and its
  // state.
  Descripteur fichier;
  struct stat etat {};
};

// Finds where chemin leads: follows each symbolic link that may be trusted,
// up to the system's limit of links. Returns an empty string with *place
// set, or the reason, naming chemin: a directory missing or out of reach, a
// link refused (VerifierLienA's sentence, which names it), a loop, a page
// that changed while it was looked up.
std::string TrouverPage(const std::string& chemin, PlacePage* place);

// A path that leads to the file open as fd, for the calls that take only a
// path: "/proc/self/fd/N".
std::string CheminDuDescripteur(int fd);

// Opens the page that TrouverPage found (kFichier or kAutre) anew, with
// options: the very file, through CheminDuDescripteur; where /proc is
// missing, by its name in its directory, never through a link, and only
// while the name still leads to that file. Returns the descriptor, or -1
// with errno set.
int RouvrirPage(const PlacePage& place, int options);

// faccessat's answer (0, or -1 with errno set) for the page that
// TrouverPage found (kFichier), as the effective user, in the same ways.
int AccesPage(const PlacePage& place, int mode);

#endif  // CLIENT_PLACE_PAGE_H_
