/*
 * Keeps a table of temporary files that must not outlive the process, and removes them when an
 * ending signal arrives. Installer blocks those signals and starts a detached thread that sleeps
 * in sigwait. Creer and Lier make a file and record it under a ticket, which Renommer, Supprimer
 * and Oublier later take out of the table. Since removal runs in an ordinary thread and not in a
 * handler, it may take locks and walk a map.
 */
#include "client/GardeSignaux.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "client/Signaux.h"

namespace garde_signaux {

namespace {

struct Retenu {
  // Kept as a bare descriptor and used again at removal, so the caller must leave the directory
  // open as long as the ticket is recorded.
  int repertoire;
  std::string nom;
};

// Never destroyed: the waiting thread may use them while the process exits.
// Each call holds barriere shared across its system call and its change of
// the names, so calls run side by side; the waiting thread holds it alone,
// once those in flight are done. noms is under mutex.
struct Etat {
  std::shared_mutex barriere;
  std::mutex mutex;
  std::map<uint64_t, Retenu> noms;
  // The first ticket is 1, so 0 never names a file.
  uint64_t prochain = 1;
};
Etat& Global() {
  static auto* etat = new Etat;
  return *etat;
}

void Attendre(sigset_t signaux) {
  int signal = 0;
  while (sigwait(&signaux, &signal) != 0) {
  }
  Etat& etat = Global();
  // Held to the end: no name is made, given or forgotten meanwhile.
  etat.barriere.lock();
  etat.mutex.lock();
  for (const auto& [ticket, retenu] : etat.noms) {
    ::unlinkat(retenu.repertoire, retenu.nom.c_str(), 0);
  }
  // The process must die of the signal itself, so that its parent sees that cause: the default
  // action is put back, then the signal is unblocked here, since raise would otherwise leave it
  // pending.
  struct sigaction defaut = {};
  defaut.sa_handler = SIG_DFL;
  sigemptyset(&defaut.sa_mask);
  sigaction(signal, &defaut, nullptr);
  sigset_t un;
  sigemptyset(&un);
  sigaddset(&un, signal);
  pthread_sigmask(SIG_UNBLOCK, &un, nullptr);
  raise(signal);
  // Reached only if the signal did not end the process; SIGTERM (15) then gives status 143.
  _exit(128 + signal);
}

uint64_t Noter(Etat& etat, int repertoire, const std::string& nom) {
  std::lock_guard<std::mutex> verrou(etat.mutex);
  const uint64_t ticket = etat.prochain++;
  etat.noms.emplace(ticket, Retenu{repertoire, nom});
  return ticket;
}

}  // namespace

bool Installer() {
  sigset_t fin, signaux;
  ListerSignauxDeFin(&fin);
  sigemptyset(&signaux);
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&fin, signal) != 1) continue;
    struct sigaction avant;
    // A signal ignored at the start, as under nohup, stays ignored: sigwait never takes it.
    if (sigaction(signal, nullptr, &avant) == 0 && avant.sa_handler == SIG_IGN) continue;
    sigaddset(&signaux, signal);
  }
  Global();
  sigset_t avant;
  // Blocked before the thread is made, because a new thread inherits its creator's mask.
  pthread_sigmask(SIG_BLOCK, &signaux, &avant);
  try {
    std::thread(Attendre, signaux).detach();
  } catch (...) {
    pthread_sigmask(SIG_SETMASK, &avant, nullptr);
    return false;
  }
  return true;
}

int Creer(int repertoire, const std::string& nom, mode_t mode, uint64_t* ticket) {
  Etat& etat = Global();
  std::shared_lock<std::shared_mutex> barriere(etat.barriere);
  const int fd =
      ::openat(repertoire, nom.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  try {
    *ticket = Noter(etat, repertoire, nom);
  } catch (...) {
    ::unlinkat(repertoire, nom.c_str(), 0);
    ::close(fd);
    // Set last, since unlinkat and close may change errno.
    errno = ENOMEM;
    return -1;
  }
  return fd;
}

int Lier(const std::string& chemin_fichier, int repertoire, const std::string& nom,
         uint64_t* ticket) {
  Etat& etat = Global();
  std::shared_lock<std::shared_mutex> barriere(etat.barriere);
  // The source may be a symbolic link, as under /proc/self/fd: the flag links the file it leads
  // to, not the link itself.
  if (::linkat(AT_FDCWD, chemin_fichier.c_str(), repertoire, nom.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    return errno;
  }
  try {
    *ticket = Noter(etat, repertoire, nom);
  } catch (...) {
    ::unlinkat(repertoire, nom.c_str(), 0);
    return ENOMEM;
  }
  return 0;
}

// The name of ticket; false when it has none.
bool Trouver(Etat& etat, uint64_t ticket, Retenu* retenu) {
  // The entry is copied out, so the mutex is not held during the caller's system call.
  std::lock_guard<std::mutex> verrou(etat.mutex);
  auto it = etat.noms.find(ticket);
  if (it == etat.noms.end()) return false;
  *retenu = it->second;
  return true;
}

void Effacer(Etat& etat, uint64_t ticket) {
  std::lock_guard<std::mutex> verrou(etat.mutex);
  etat.noms.erase(ticket);
}

int Renommer(uint64_t ticket, const std::string& vers) {
  Etat& etat = Global();
  std::shared_lock<std::shared_mutex> barriere(etat.barriere);
  Retenu retenu;
  if (!Trouver(etat, ticket, &retenu)) return ENOENT;
  if (::renameat(retenu.repertoire, retenu.nom.c_str(), retenu.repertoire, vers.c_str()) != 0) {
    return errno;
  }
  // Forgotten only after the rename succeeded; on failure the old name is still there to remove.
  Effacer(etat, ticket);
  return 0;
}

void Supprimer(uint64_t ticket) {
  Etat& etat = Global();
  std::shared_lock<std::shared_mutex> barriere(etat.barriere);
  Retenu retenu;
  if (!Trouver(etat, ticket, &retenu)) return;
  ::unlinkat(retenu.repertoire, retenu.nom.c_str(), 0);
  Effacer(etat, ticket);
}

void Oublier(uint64_t ticket) {
  Etat& etat = Global();
  std::shared_lock<std::shared_mutex> barriere(etat.barriere);
  Effacer(etat, ticket);
}

}  // namespace garde_signaux
