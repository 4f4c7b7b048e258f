// What the signals that end a run do to quelvar, and the temporary page they
// must not leave behind.
//
// The names kept here are read by a signal handler, on whatever thread the
// signal lands: they are set and cleared by the entry point's thread only,
// with async-signal-safe stores.
#ifndef CLIENT_SIGNAUX_H_
#define CLIENT_SIGNAUX_H_

#include <signal.h>

#include <string>

// Called once by main() before anything else. SIGPIPE and SIGXFSZ are
// ignored, so that a page whose reader went away and a page beyond the
// file-size limit are writes that fail (EPIPE, EFBIG), told and counted as
// any other. Every other signal whose default action ends the process
// without a core (signal(7): SIGHUP, SIGINT, SIGTERM, SIGALRM, SIGUSR1,
// SIGUSR2, SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGSTKFLT and the real-time
// signals from SIGRTMIN), unless it was ignored when the program started
// (nohup, a background job), removes the temporary page named by
// RetenirProvisoire and then ends the process by the same signal, so that
// its exit status stays the signal's. Those that dump a core (SIGQUIT,
// SIGXCPU, SIGSEGV...) and the C library's own real-time signals stay as
// they are, for the core and for the sanitizers; what they leave, the next
// run removes (RetirerRestes).
void InstallerSignaux();

// The signals of InstallerSignaux that end a run: those whose default action
// ends the process without a core. The tree mode waits for the same ones.
void ListerSignauxDeFin(sigset_t* signaux);

// The largest name RetenirProvisoire keeps.
constexpr size_t kLongueurProvisoireMax = 255;

// Names the temporary page that a signal must remove: nom in the directory
// open as repertoire. REQUIRES: nom is at most kLongueurProvisoireMax bytes;
// repertoire stays open until OublierProvisoire.
void RetenirProvisoire(int repertoire, const std::string& nom);

// Nothing to remove any more (renamed, or removed by its owner).
void OublierProvisoire();

// Holds the signals that InstallerSignaux handles back on the calling
// thread while it lives, so that a temporary page is never there without
// its name kept for the handler. Enough while that thread is the process's
// only one, as the entry point is before the pipeline starts and after it
// ended.
class SignauxRetenus {
 public:
  SignauxRetenus();
  ~SignauxRetenus();
  SignauxRetenus(const SignauxRetenus&) = delete;
  SignauxRetenus& operator=(const SignauxRetenus&) = delete;

 private:
  sigset_t avant_;
};

#endif  // CLIENT_SIGNAUX_H_
