// Cost of the kernel calls the converter's pipeline makes once per token:
// Sleep(0), an uncontended mutex wait and release, and a mutex passed back
// and forth between two threads. Reported as ns per call.
//
// A loop of nothing but Sleep(0) is an idle poll: after 512 calls the
// thread sleeps (plateforme/src/noyau/politique_cession.h), so BM_Sleep0
// gives the idle wait's real time and processor time per call; the cost of
// Sleep(0) in a thread at work is BM_Sleep0AuTravail less
// BM_MutexSansConcurrence.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "plateforme/noyau.h"

namespace {

void BM_Sleep0(benchmark::State& etat) {
  for (auto _ : etat) Sleep(0);
}
BENCHMARK(BM_Sleep0)->UseRealTime();

// A thread at work: a mutex taken and released between two Sleep(0), the
// least a pipeline's item does.
void BM_Sleep0AuTravail(benchmark::State& etat) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  for (auto _ : etat) {
    WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
    Sleep(0);
  }
  CloseHandle(m);
}
BENCHMARK(BM_Sleep0AuTravail);

void BM_MutexSansConcurrence(benchmark::State& etat) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  for (auto _ : etat) {
    WaitForSingleObject(m, INFINITE);
    ReleaseMutex(m);
  }
  CloseHandle(m);
}
BENCHMARK(BM_MutexSansConcurrence);

// Two threads take turns through one mutex: each iteration is one hand-over
// from this thread to the other and back.
void BM_MutexPingPong(benchmark::State& etat) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  std::atomic<int> tour{0};
  std::atomic<bool> fin{false};
  std::thread autre([&] {
    for (;;) {
      WaitForSingleObject(m, INFINITE);
      bool fini = fin.load(std::memory_order_relaxed);
      if (tour.load(std::memory_order_relaxed) == 1) tour.store(0, std::memory_order_relaxed);
      ReleaseMutex(m);
      if (fini) return;
      Sleep(0);
    }
  });
  for (auto _ : etat) {
    for (;;) {
      WaitForSingleObject(m, INFINITE);
      bool a_moi = tour.load(std::memory_order_relaxed) == 0;
      if (a_moi) tour.store(1, std::memory_order_relaxed);
      ReleaseMutex(m);
      if (a_moi) break;
      Sleep(0);
    }
  }
  fin.store(true);
  autre.join();
  CloseHandle(m);
}
BENCHMARK(BM_MutexPingPong)->UseRealTime();

// The pipeline's shape: a producer appends under the mutex and yields, a
// consumer polls under the same mutex without pause. One iteration is one
// token produced.
void BM_ProducteurSondeur(benchmark::State& etat) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  long tampon = 0;
  std::atomic<bool> fin{false};
  std::thread sondeur([&] {
    long vus = 0;
    while (!fin.load(std::memory_order_acquire)) {
      WaitForSingleObject(m, INFINITE);
      vus += tampon;
      tampon = 0;
      ReleaseMutex(m);
      Sleep(0);
    }
    benchmark::DoNotOptimize(vus);
  });
  for (auto _ : etat) {
    WaitForSingleObject(m, INFINITE);
    ++tampon;
    ReleaseMutex(m);
    Sleep(0);
  }
  fin.store(true, std::memory_order_release);
  sondeur.join();
  CloseHandle(m);
}
BENCHMARK(BM_ProducteurSondeur)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
