// Sleep, and what the spinning paths learn about the processors.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "noyau/processeurs.h"
#include "plateforme/noyau.h"

namespace plateforme::noyau {

namespace {

// A real yield once in this many Sleep(0). The pipeline's polling loops
// call Sleep(0) once per token; a system call each time would cost more
// than the work itself, while this still hands the processor over within
// a few microseconds of polling when another ready thread shares it.
constexpr uint32_t kAppelsParCession = 64;

thread_local uint32_t appels_sommeil __attribute__((tls_model("initial-exec"))) = 0;
// 0 unknown, 1 one processor, 2 several.
thread_local uint8_t processeurs __attribute__((tls_model("initial-exec"))) = 0;

}  // namespace

bool PlusieursProcesseurs() {
  if (processeurs == 0) {
    cpu_set_t ensemble;
    CPU_ZERO(&ensemble);
    bool plusieurs =
        sched_getaffinity(0, sizeof(ensemble), &ensemble) != 0 || CPU_COUNT(&ensemble) > 1;
    processeurs = plusieurs ? 2 : 1;
  }
  return processeurs == 2;
}

}  // namespace plateforme::noyau

extern "C" {

void WINAPI Sleep(DWORD dwMilliseconds) {
  using plateforme::noyau::appels_sommeil;
  using plateforme::noyau::kAppelsParCession;
  if (dwMilliseconds == 0) {
    // No pause instruction either: it would cost more than the rest of
    // the call, and the polling loops around Sleep(0) take a mutex anyway.
    if (++appels_sommeil % kAppelsParCession == 0) sched_yield();
    return;
  }
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  timespec reste{static_cast<time_t>(dwMilliseconds / 1000),
                 static_cast<long>(dwMilliseconds % 1000) * 1000000L};
  while (nanosleep(&reste, &reste) != 0 && errno == EINTR) {
  }
}

}  // extern "C"
