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

// Those of signal(7) whose default action ends the process without a core,
// SIGKILL aside; the real-time ones are added from SIGRTMIN, which leaves
// out those the C library keeps for itself.
constexpr int kSignauxDeFin[] = {SIGHUP,    SIGINT,  SIGTERM, SIGALRM, SIGUSR1,  SIGUSR2,
                                 SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};

// Written once by InstallerSignaux, before any other thread, and only read
// after.
sigset_t signaux_de_fin;

}  // namespace

void ListerSignauxDeFin(sigset_t* signaux) {
  ::sigemptyset(signaux);
  for (int signal : kSignauxDeFin) ::sigaddset(signaux, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) ::sigaddset(signaux, signal);
}

void InstallerSignaux() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  ListerSignauxDeFin(&signaux_de_fin);
  struct sigaction action;
  std::memset(&action, 0, sizeof action);
  action.sa_handler = Interrompre;
  // One handler at a time: a second signal waits until the first has ended
  // the process.
  action.sa_mask = signaux_de_fin;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (::sigismember(&signaux_de_fin, signal) != 1) continue;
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
  ListerSignauxDeFin(&retenus);
  ::pthread_sigmask(SIG_BLOCK, &retenus, &avant_);
}

SignauxRetenus::~SignauxRetenus() { ::pthread_sigmask(SIG_SETMASK, &avant_, nullptr); }
