#include "noyau/fil_courant.h"

#include <atomic>

#include "noyau/mutex_noyau.h"

namespace plateforme::noyau {

namespace detail {
constinit thread_local IdFil id_fil __attribute__((tls_model("initial-exec"))) = 0;
constinit thread_local uint32_t mutex_possedes __attribute__((tls_model("initial-exec"))) = 0;
constinit thread_local bool fin_armee __attribute__((tls_model("initial-exec"))) = false;

namespace {

std::atomic<IdFil> prochain_id{1};

// Whether the thread was made by CreateThread, whose end abandons the
// thread's mutexes itself.
constinit thread_local bool fil_de_createthread = false;

// Its destructor runs at the end of the thread that armed it, the main
// thread included (at exit), and abandons what that thread still owns.
struct GardeFinFil {
  ~GardeFinFil() {
    if (armee) AbandonnerMutexDuFil();
  }
  bool armee = false;
};
thread_local GardeFinFil garde_fin_fil;

}  // namespace

IdFil AttribuerIdFil() {
  id_fil = NouvelIdFil();
  return id_fil;
}

void ArmerFinFil() {
  // Naming the thread_local constructs it and registers its destructor, a
  // registration the C library ends the process over when it finds no
  // memory: only the threads whose end nothing else sees take that risk.
  if (!FilDeCreateThread()) garde_fin_fil.armee = true;
  fin_armee = true;
}
}  // namespace detail

IdFil NouvelIdFil() {
  // 2^31 identifiers: a process would have to create a thread every
  // microsecond for half an hour to run out; past that, wrap and skip 0.
  for (;;) {
    IdFil id = detail::prochain_id.fetch_add(1, std::memory_order_relaxed) & 0x7FFFFFFFu;
    if (id != 0) return id;
  }
}

bool FilDeCreateThread() { return detail::fil_de_createthread; }

void DefinirIdFilCourant(IdFil id) {
  detail::id_fil = id;
  detail::fil_de_createthread = true;
}

void AbandonnerMutexDuFil() {
  if (detail::mutex_possedes == 0) return;
  ObjetMutex::AbandonnerCeuxDe(IdFilCourant());
  detail::mutex_possedes = 0;
}

}  // namespace plateforme::noyau
