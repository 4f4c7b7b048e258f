// quelvar SOURCE PAGE: turns a C++ source file into an HTML page.
#include <signal.h>

#include <iostream>

#include "client/Programme.h"
#include "client/ServicesFils.h"
#include "client/Signaux.h"
#include "plateforme/langue.h"

namespace {

// Whether a write to a pipe without a reader would have ended quelvar, as
// it ends cat or grep: SIGPIPE neither ignored nor blocked by whoever
// started it. Asked before InstallerSignaux ignores it.
bool SigpipeMortel() {
  struct sigaction action;
  sigset_t bloques;
  return ::sigaction(SIGPIPE, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
         ::pthread_sigmask(SIG_BLOCK, nullptr, &bloques) == 0 &&
         ::sigismember(&bloques, SIGPIPE) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  plateforme::ActiverLangue();
  const bool sigpipe_mortel = SigpipeMortel();
  InstallerSignaux();
  const int code = ExecuterQuelvar(argc, argv, ServicesFils::Systeme(), std::cerr);
  if (code != kPageSansLecteur) return code;
  // The page's reader went away: end as a filter does, by SIGPIPE, now that
  // every thread has ended and no temporary page is left; or, where that
  // signal was kept from quelvar, with status 1, as quietly.
  if (sigpipe_mortel) {
    ::signal(SIGPIPE, SIG_DFL);
    ::raise(SIGPIPE);
  }
  return 1;
}
