#include "client/Signaux.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

// The directory of the temporary page, or -1 when there is none; set only
// once nom_retenu is complete, so that the handler never reads half a name.
std::atomic<int> repertoire_retenu{-1};
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");
char nom_retenu[kLongueurProvisoireMax + 1];

// Only async-signal-safe calls. The signal is blocked while this runs: the
// one raised again is delivered, with its default action, on return.
void Interrompre(int signal) {
  const int repertoire = repertoire_retenu.load();
  if (repertoire >= 0) ::unlinkat(repertoire, nom_retenu, 0);
  struct sigaction defaut;
  std::memset(&defaut, 0, sizeof defaut);
  defaut.sa_handler = SIG_DFL;
  ::sigemptyset(&defaut.sa_mask);
  ::sigaction(signal, &defaut, nullptr);
  ::raise(signal);
}

constexpr int kSignauxDeFin[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallerSignaux() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = Interrompre;
  ::sigemptyset(&action.sa_mask);
  // One handler at a time: a second signal waits until the first has ended
  // the process.
  for (int signal : kSignauxDeFin) ::sigaddset(&action.sa_mask, signal);
  for (int signal : kSignauxDeFin) {
    struct sigaction avant;
    if (::sigaction(signal, nullptr, &avant) == 0 && avant.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
}

void RetenirProvisoire(int repertoire, const std::string& nom) {
  repertoire_retenu.store(-1);
  const size_t longueur = nom.size() < kLongueurProvisoireMax ? nom.size() : kLongueurProvisoireMax;
  std::memcpy(nom_retenu, nom.data(), longueur);
  nom_retenu[longueur] = '\0';
  repertoire_retenu.store(repertoire);
}

void OublierProvisoire() { repertoire_retenu.store(-1); }

SignauxRetenus::SignauxRetenus() {
  sigset_t retenus;
  ::sigemptyset(&retenus);
  for (int signal : kSignauxDeFin) ::sigaddset(&retenus, signal);
  ::pthread_sigmask(SIG_BLOCK, &retenus, &avant_);
}

SignauxRetenus::~SignauxRetenus() { ::pthread_sigmask(SIG_SETMASK, &avant_, nullptr); }
