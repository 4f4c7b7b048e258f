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
// some tens of microseconds of polling when another ready thread shares it.
// The threads of CreateThread share one processor (fil.cc), so each real
// yield is a switch between them: rarer ones let each run longer on a warm
// cache (the converter: 0.76 s on 12 MB at 64 calls, 0.64 s at 1024).
constexpr uint32_t kAppelsParCession = 1024;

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
