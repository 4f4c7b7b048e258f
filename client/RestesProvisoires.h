// The temporary pages of this program, and what its killed runs left.
//
// A temporary page is named .quelvar-PID-RANDOM.tmp (NomProvisoire) and
// held, for as long as its run lives, by a lock on the open file (an open
// file description lock, which the system drops when the process ends,
// however it ends). A file of that name, of the user's, whose lock can be
// taken, is what a run killed before it could remove it left behind
// (SIGKILL, a power cut, a kill between the link and the rename of an
// unnamed page): no live run holds it, whatever its process number says,
// since a number means nothing across namespaces and hosts.
//
// Thread-safe: the functions keep no state.
#ifndef CLIENT_RESTES_PROVISOIRES_H_
#define CLIENT_RESTES_PROVISOIRES_H_

#include <string>

// A name that no other run picks: the process and 64 random bits. The
// leading dot keeps it out of ordinary listings; the exclusive creation,
// not the name, is what makes it safe.
std::string NomProvisoire();

// Whether nom has NomProvisoire's form, and only that.
bool EstNomProvisoire(const char* nom);

// Takes the lock by which a live run holds its temporary page, on the file
// open as fd (for writing). Returns 0, or the errno value of the failure;
// a file system that keeps no locks makes every file held, so nothing is
// ever taken for left behind there.
int Tenir(int fd);

// Removes, from the directory open as repertoire, every regular file of
// the effective user's with NomProvisoire's form that no live run holds.
// Nothing is followed, and a file is removed only if its name still leads
// to the very file whose lock was taken. Returns how many were removed; a
// directory that cannot be listed (open as O_PATH) is left as it is.
int RetirerRestes(int repertoire);

#endif  // CLIENT_RESTES_PROVISOIRES_H_
