// The tree mode's answer to the signals that end a run (those of the
// one-file program, ListerSignauxDeFin: SIGINT, SIGTERM, SIGHUP, SIGALRM,
// SIGUSR1...): the named temporary files it has in the page directory are
// removed, then the process ends by the same signal.
//
// The one-file program keeps one temporary page, which its handler removes;
// the tree may have one per pipeline and per page waiting to be renamed.
// So the signals are blocked in every thread, and one thread of the guard's
// own waits for them (sigwait) and removes the files outside any handler,
// under the mutex that guards the list of names. Every call that creates,
// renames or removes such a name does so under that mutex too, so a signal
// never finds a file made and not yet named, or a name given to a page.
//
// Module-wide: Installer is called by the tree's entry point before it
// starts any other thread; the other calls from any thread.
#ifndef CLIENT_GARDE_SIGNAUX_H_
#define CLIENT_GARDE_SIGNAUX_H_

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace garde_signaux {

// Blocks the signals not ignored at the start in the calling thread (every
// thread it makes afterwards inherits that) and starts the waiting thread.
// Returns false, with the signals as they were, when that thread cannot be
// made. REQUIRES: no other thread of the process runs yet.
bool Installer();

// Creates nom in the directory open as repertoire, exclusively and not
// through a link, for writing, with mode (less the umask), and names it for
// removal. Returns the descriptor with *ticket set, or -1 with errno set.
int Creer(int repertoire, const std::string& nom, mode_t mode, uint64_t* ticket);

// Gives the open file at chemin_fichier ("/proc/self/fd/N") the new name
// nom in repertoire (linkat), named for removal. Returns 0 with *ticket
// set, or an errno value.
int Lier(const std::string& chemin_fichier, int repertoire, const std::string& nom,
         uint64_t* ticket);

// Renames the file of ticket to vers in the same directory, replacing what
// is there, and forgets it. Returns 0 or an errno value (the file then stays
// named for removal).
int Renommer(uint64_t ticket, const std::string& vers);

// Removes the file of ticket, and forgets it.
void Supprimer(uint64_t ticket);

// Forgets the file of ticket without removing it: another run took it (its
// clean-up), and removes it.
void Oublier(uint64_t ticket);

}  // namespace garde_signaux

#endif  // CLIENT_GARDE_SIGNAUX_H_
