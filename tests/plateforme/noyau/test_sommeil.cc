// Sleep(0) hands the processor over, even to a thread on the same core, and
// Sleep leaves the last error alone.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>

#include "plateforme/noyau.h"
#include "support/Epinglage.h"

namespace {

// Two threads on one processor pass a turn back and forth, each polling
// with Sleep(0) until it is its turn: this ends only if Sleep(0) lets the
// other one run. Without a real yield each pass would wait for the end
// of a time slice.
TEST(Sommeil, ZeroLaisseAvancerUnFilDuMemeProcesseur) {
  cpu_set_t avant;
  ASSERT_EQ(sched_getaffinity(0, sizeof(avant), &avant), 0);
  int processeur = sched_getcpu();
  if (processeur < 0 || !essai::Epingler(processeur)) GTEST_SKIP() << "affinity cannot be set";
  constexpr int kPasses = 200;
  std::atomic<int> tour{0};
  std::atomic<bool> epingle{true};
  std::thread autre([&] {
    if (!essai::Epingler(processeur)) {
      epingle = false;
      tour = 2 * kPasses;
      return;
    }
    for (int i = 0; i < kPasses; ++i) {
      while (tour.load(std::memory_order_acquire) != 2 * i + 1) Sleep(0);
      tour.store(2 * i + 2, std::memory_order_release);
    }
  });
  for (int i = 0; i < kPasses && epingle; ++i) {
    while (tour.load(std::memory_order_acquire) != 2 * i && epingle) Sleep(0);
    if (!epingle) break;
    tour.store(2 * i + 1, std::memory_order_release);
    while (tour.load(std::memory_order_acquire) != 2 * i + 2) Sleep(0);
  }
  autre.join();
  sched_setaffinity(0, sizeof(avant), &avant);
  if (!epingle) GTEST_SKIP() << "affinity cannot be set";
  EXPECT_EQ(tour.load(), 2 * kPasses);
}

// Sleep leaves the caller's last error as it was, as on the platform: the
// first Sleep(0) of a process (first in this one when CTest runs each test
// alone) measures the machine with a mutex of its own, whose creation sets
// the last error, and an idle one sleeps; a nonzero time sleeps too.
TEST(Sommeil, LaisseLaDerniereErreur) {
  SetLastError(ERROR_INVALID_HANDLE);
  for (int i = 0; i < 4096; ++i) Sleep(0);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  Sleep(1);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
}

}  // namespace
