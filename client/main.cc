// quelvar SOURCE PAGE: turns a C++ source file into an HTML page.
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <new>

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
  int code;
  try {
    code = ExecuterQuelvar(argc, argv, ServicesFils::Systeme(), std::cerr);
  } catch (const std::bad_alloc&) {
    // Short of memory before the pipeline (the command line, the paths,
    // the page's look-up), where nothing is written yet and every object
    // made so far undoes itself: one message that needs no memory of its
    // own. The threads report their own shortage and are joined before
    // ExecuterQuelvar returns.
    std::fputs("quelvar: ", stderr);
    std::fputs(_("out of memory"), stderr);
    std::fputs("\n", stderr);
    return 1;
  }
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
