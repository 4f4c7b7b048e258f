// Checks made on the two paths before any thread starts, so that a source
// that cannot be read leaves the page untouched and a page that would
// replace its own source is refused before anything is opened for writing.
#ifndef CLIENT_FICHIERS_H_
#define CLIENT_FICHIERS_H_

#include <string>

// Empty when entree opens for reading in text mode (then closed again) or
// is a named pipe (not opened: only the reader opens it), else the reason,
// naming the file.
std::string VerifierEntree(const std::string& entree);

// Whether sortie, when it exists, is the very file entree (same device and
// inode: another spelling of the path, a symbolic or a hard link).
bool MemeFichier(const std::string& entree, const std::string& sortie);

#endif  // CLIENT_FICHIERS_H_
