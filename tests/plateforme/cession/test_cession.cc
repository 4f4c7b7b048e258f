// How threads share the processor through the kernel mutex and Sleep(0):
// a release never loses a sleeper, and a thread that only polls hands the
// processor back to one that works.
#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

#include "plateforme/noyau.h"
#include "plateforme/noyau/outils_noyau.h"
#include "support/Epinglage.h"

namespace {

using essai::Poignee;

// Threads on several processors (std::thread: not kept together as those
// of CreateThread are) take two mutexes alone and together, so that
// releases keep meeting threads that are going to sleep, in single and
// multiple waits. A release that missed a sleeper would leave it asleep
// for good and the test would never end.
TEST(Cession, AReleaseWakesTheThreadsAsleepOnTheMutex) {
  constexpr int kTours = 3000;
  Poignee a(CreateMutexA(nullptr, FALSE, nullptr));
  Poignee b(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE les_deux[2] = {a.get(), b.get()};
  long compte_a = 0;
  long compte_b = 0;
  std::atomic<int> echecs{0};
  auto seul = [&](HANDLE m, long* compte) {
    for (int i = 0; i < kTours; ++i) {
      if (WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) ++echecs;
      ++*compte;
      if (!ReleaseMutex(m)) ++echecs;
    }
  };
  auto ensemble = [&] {
    for (int i = 0; i < kTours; ++i) {
      if (WaitForMultipleObjects(2, les_deux, TRUE, INFINITE) != WAIT_OBJECT_0) ++echecs;
      ++compte_a;
      ++compte_b;
      if (!ReleaseMutex(b.get()) || !ReleaseMutex(a.get())) ++echecs;
    }
  };
  std::vector<std::thread> fils;
  fils.emplace_back(seul, a.get(), &compte_a);
  fils.emplace_back(seul, a.get(), &compte_a);
  fils.emplace_back(seul, b.get(), &compte_b);
  fils.emplace_back(seul, b.get(), &compte_b);
  fils.emplace_back(ensemble);
  fils.emplace_back(ensemble);
  for (std::thread& f : fils) f.join();
  EXPECT_EQ(echecs.load(), 0);
  EXPECT_EQ(compte_a, 4L * kTours);
  EXPECT_EQ(compte_b, 4L * kTours);
}

// A worker and a poller share one processor, each calling Sleep(0) once
// per pass, as the converter's threads do. If the poller kept the
// processor as long as the worker does, it would poll about once per item
// of work; it must give it back after a few empty polls instead. Counts
// calls, not time, so a slow or loaded machine changes nothing.
TEST(Cession, APollerGivesTheProcessorBackToAWorker) {
  cpu_set_t avant;
  ASSERT_EQ(sched_getaffinity(0, sizeof(avant), &avant), 0);
  const int processeur = sched_getcpu();
  if (processeur < 0) GTEST_SKIP() << "the processor is unknown";
  constexpr int kArticles = 20000;
  std::atomic<bool> epingles{true};
  std::atomic<bool> fini{false};
  std::atomic<bool> pret{false};
  long sondages = 0;
  std::thread sondeur([&] {
    if (!essai::Epingler(processeur)) epingles = false;
    pret = true;
    while (!fini.load(std::memory_order_acquire)) {
      ++sondages;
      Sleep(0);
    }
  });
  if (!essai::Epingler(processeur)) epingles = false;
  while (!pret.load()) Sleep(0);
  // Each item is work well above a poll's cost, made of what a poll costs
  // (mutex waits and releases), so that it stays so under a sanitizer.
  Poignee travail(CreateMutexA(nullptr, FALSE, nullptr));
  for (int i = 0; i < kArticles; ++i) {
    for (int k = 0; k < 16; ++k) {
      WaitForSingleObject(travail.get(), INFINITE);
      ReleaseMutex(travail.get());
    }
    Sleep(0);
  }
  fini = true;
  sondeur.join();
  sched_setaffinity(0, sizeof(avant), &avant);
  if (!epingles) GTEST_SKIP() << "affinity cannot be set";
  EXPECT_LT(sondages, kArticles / 2);
}

}  // namespace
