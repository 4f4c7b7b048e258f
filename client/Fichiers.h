// The two files as the entry point and the threads open them: the source,
// opened once before any thread starts, so that what is compared with the
// page is the very file the reader reads; and a page that is no regular
// file, which is written straight to its path.
#ifndef CLIENT_FICHIERS_H_
#define CLIENT_FICHIERS_H_

#include <sys/stat.h>

#include <string>

#include "client/Descripteur.h"

// Which file a name or a descriptor leads to: what two names of one file
// share and two files never do.
struct IdentiteFichier {
  static IdentiteFichier De(const struct stat& etat) { return {etat.st_dev, etat.st_ino, true}; }
  // Whether etat is of this file; never for an identity not known.
  bool Est(const struct stat& etat) const {
    return connue && etat.st_dev == peripherique && etat.st_ino == inoeud;
  }

  dev_t peripherique = 0;
  ino_t inoeud = 0;
  bool connue = false;
};

// The source, before the reader takes it.
struct SourceOuverte {
  // Open for reading, for the reader; not valid for a named pipe, which
  // only the reader opens.
  Descripteur descripteur;
  IdentiteFichier identite;
};

// Opens entree for reading and tells which file it is. A named pipe is only
// looked at: an open here would meet the pipe's writer, whose text the
// reader must get, and could wait for one forever. Returns an empty string,
// or the reason, naming the file (a directory is refused as EISDIR).
std::string OuvrirSource(const std::string& entree, SourceOuverte* source);

// Opens chemin for writing as it is, neither created nor truncated: a page
// that is no regular file and that the entry point could not open without
// waiting (a named pipe with no reader yet). Returns an empty string with
// *descripteur set, or the reason, naming the file. A path that has become
// a regular file meanwhile is refused, since writing it straight would
// destroy what it now names; the page of a regular file is a
// PageProvisoire.
std::string OuvrirPageDirecte(const std::string& chemin, Descripteur* descripteur);

// The refusal of a page that would replace its source, naming both.
std::string PageEstLaSource(const std::string& entree, const std::string& sortie);

#endif  // CLIENT_FICHIERS_H_
