// Sleep.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "noyau/cession.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

namespace {

// Sleep for a time, out of line, so that Sleep(0), which the pipelines
// call once per item, calls nothing on its way (its cost,
// docs/PERFORMANCE.md).
__attribute__((noinline)) void Dormir(DWORD millisecondes) {
  if (millisecondes == INFINITE) {
    for (;;) pause();
  }
  timespec reste{static_cast<time_t>(millisecondes / 1000),
                 static_cast<long>(millisecondes % 1000) * 1000000L};
  while (nanosleep(&reste, &reste) != 0 && errno == EINTR) {
  }
}

}  // namespace

}  // namespace plateforme::noyau

extern "C" {

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds != 0) return plateforme::noyau::Dormir(dwMilliseconds);
  // No pause instruction either: it would cost more than the rest of the
  // call, and the polling loops around Sleep(0) take a mutex anyway.
  if (plateforme::noyau::CederMaintenant()) plateforme::noyau::Ceder();
}

}  // extern "C"
