// How threads share the processor through the kernel mutex and Sleep(0):
// a release never loses a sleeper, and a thread that only polls hands the
// processor back to one that works.
//
// What the scheduler did with real threads (switches, polls between two
// items) depends on what else runs: the suite runs alone (RUN_SERIAL, in
// the ordinary run), and each bound is a few times what the policy gives,
// well under what a policy that kept the processor would. The policy's decisions
// themselves are checked, call by call, on a fake clock
// (test_politique.cc).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "noyau/reglages.h"
#include "plateforme/noyau.h"
#include "support/Epinglage.h"
#include "support/PoigneeNoyau.h"

#if defined(__SANITIZE_THREAD__)
#define CESSION_SOUS_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CESSION_SOUS_TSAN 1
#endif
#endif
#ifndef CESSION_SOUS_TSAN
#define CESSION_SOUS_TSAN 0
#endif

namespace {

using essai::Poignee;

// Whether Sleep(0)'s policy is on: with the switch "cession" off, every
// call yields, and what the counts below hold the policy to says nothing.
bool PolitiqueActive() {
  return plateforme::noyau::LireReglages(std::getenv(plateforme::noyau::kVariable)).cession;
}

// Holds `compte` under `borne` with the policy on; prints it in every run.
// Under the thread sanitizer every atomic access and mutex costs many
// times what it does without, so what the policy weighs (a poll against
// the cheapest one) is the sanitizer's: the count is printed only.
void VerifierCompte(const char* quoi, long compte, long borne) {
  std::printf("%s: %ld (bound %ld)\n", quoi, compte, borne);
  if (PolitiqueActive() && !CESSION_SOUS_TSAN) {
    EXPECT_LT(compte, borne) << quoi;
  }
}

// The switches the calling thread has made so far, of either kind.
long Commutations() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

constexpr int kFilsEnsemble = 3;
long commutations_des_fils[kFilsEnsemble];

DWORD WINAPI SonderDesLeDebut(LPVOID parametre) {
  const long avant = Commutations();
  for (int i = 0; i < 64; ++i) Sleep(0);
  commutations_des_fils[reinterpret_cast<intptr_t>(parametre)] = Commutations() - avant;
  return 0;
}

// Sleep(0)'s policy measures what a yield costs when it hands the
// processor to nobody. Threads of CreateThread, which share a processor,
// all poll at once when a pipeline starts: had each measured then, each
// of its sixteen yields would have handed the processor to another, some
// fifty switches between them before any work, and a wrong measure. Taken
// before the first thread exists, their first two windows of polls cost a
// switch or two each. (First in this file: a process measures once, so it
// must not have measured yet; CTest runs each test in a process of its
// own anyway.)
TEST(Cession, FilsDemarrantEnsembleNeMesurentPasChacunLeurTour) {
  Poignee fils[kFilsEnsemble];
  for (intptr_t i = 0; i < kFilsEnsemble; ++i) {
    fils[i] = Poignee(CreateThread(nullptr, 0, SonderDesLeDebut, reinterpret_cast<LPVOID>(i),
                                   CREATE_SUSPENDED, nullptr));
    ASSERT_NE(fils[i].get(), nullptr);
  }
  for (Poignee& f : fils) ASSERT_NE(ResumeThread(f.get()), static_cast<DWORD>(-1));
  HANDLE poignees[kFilsEnsemble];
  for (int i = 0; i < kFilsEnsemble; ++i) poignees[i] = fils[i].get();
  ASSERT_EQ(WaitForMultipleObjects(kFilsEnsemble, poignees, TRUE, INFINITE), WAIT_OBJECT_0);
  long total = 0;
  for (long c : commutations_des_fils) total += c;
  VerifierCompte("switches made by the threads during their first 64 Sleep(0)", total, 24);
}

// Threads on several processors (std::thread: not kept together as those
// of CreateThread are) take two mutexes alone and one after the other, so
// that releases keep meeting threads that are going to sleep. A release
// that missed a sleeper would leave it asleep for good and the test would
// never end.
TEST(Cession, UneLiberationReveilleLesFilsEndormisSurLeMutex) {
  constexpr int kTours = 3000;
  Poignee a(CreateMutexA(nullptr, FALSE, nullptr));
  Poignee b(CreateMutexA(nullptr, FALSE, nullptr));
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
      if (WaitForSingleObject(a.get(), INFINITE) != WAIT_OBJECT_0) ++echecs;
      if (WaitForSingleObject(b.get(), INFINITE) != WAIT_OBJECT_0) ++echecs;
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

// What a poller pinned beside a worker did: its polls in all, and those
// made while the worker worked.
struct Sondages {
  long total = 0;
  long pendant = 0;
};

// Whether the worker's items end with a wait and release of the poller's
// mutex, as the converter's tokens end with an append to a shared buffer.
enum class Article { kSeul, kPartage };
// What the poller does each pass besides Sleep(0).
enum class Sondeur { kSleepSeul, kAvecMutex };

// Pins a worker (the calling thread) and a poller to the processor the
// caller is on, each calling Sleep(0) once per pass, as the converter's
// threads do. The worker makes `articles` items of `paires` waits and
// releases of a mutex of its own, then, for Article::kPartage, one of the
// poller's mutex; the poller takes its mutex each pass for
// Sondeur::kAvecMutex. False, with *raison, when that cannot be arranged (a
// failure of the test when the caller's affinity cannot even be read).
bool TravaillerPresDUnSondeur(int articles, int paires, Article article, Sondeur sondeur_fait,
                              Sondages* resultat, const char** raison) {
  cpu_set_t avant;
  if (sched_getaffinity(0, sizeof(avant), &avant) != 0) {
    ADD_FAILURE() << "sched_getaffinity failed";
    *raison = "the affinity is unknown";
    return false;
  }
  const int processeur = sched_getcpu();
  if (processeur < 0) {
    *raison = "the processor is unknown";
    return false;
  }
  std::atomic<bool> epingles{true};
  std::atomic<bool> fini{false};
  std::atomic<bool> pret{false};
  // One writer: a plain load and store, so that a poll costs no more for
  // being counted.
  std::atomic<long> sondages{0};
  Poignee boite(CreateMutexA(nullptr, FALSE, nullptr));
  std::thread sondeur([&] {
    if (!essai::Epingler(processeur)) epingles = false;
    pret = true;
    while (!fini.load(std::memory_order_acquire)) {
      if (sondeur_fait == Sondeur::kAvecMutex) {
        WaitForSingleObject(boite.get(), INFINITE);
        ReleaseMutex(boite.get());
      }
      sondages.store(sondages.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      Sleep(0);
    }
  });
  if (!essai::Epingler(processeur)) epingles = false;
  while (!pret.load()) Sleep(0);
  Poignee travail(CreateMutexA(nullptr, FALSE, nullptr));
  const long sondages_avant = sondages.load(std::memory_order_relaxed);
  for (int i = 0; i < articles; ++i) {
    for (int k = 0; k < paires; ++k) {
      WaitForSingleObject(travail.get(), INFINITE);
      ReleaseMutex(travail.get());
    }
    if (article == Article::kPartage) {
      WaitForSingleObject(boite.get(), INFINITE);
      ReleaseMutex(boite.get());
    }
    Sleep(0);
  }
  resultat->pendant = sondages.load(std::memory_order_relaxed) - sondages_avant;
  fini = true;
  sondeur.join();
  resultat->total = sondages.load(std::memory_order_relaxed);
  sched_setaffinity(0, sizeof(avant), &avant);
  if (!epingles) {
    *raison = "affinity cannot be set";
    return false;
  }
  return true;
}

// A worker and a poller share one processor. If the poller kept the
// processor as long as the worker does, it would poll about once per item
// of work; it must give it back after a few empty polls instead. Counts
// calls, not time, so a slow or loaded machine changes nothing. Each item
// is work well above a poll's cost, made of what a poll costs (mutex
// waits and releases), so that it stays so under a sanitizer. Rows: a
// poller that only calls Sleep(0), and one that also takes and releases a
// mutex each pass, as the converter's writer drains its empty buffer.
TEST(Cession, UnSondeurRendLeProcesseurAUnTravailleur) {
  constexpr int kArticles = 20000;
  for (const Sondeur sondeur : {Sondeur::kSleepSeul, Sondeur::kAvecMutex}) {
    const bool avec_mutex = sondeur == Sondeur::kAvecMutex;
    // Under the thread sanitizer a mutex pair costs the poller far more, next
    // to the worker's items, than it does without: that row then counts the
    // sanitizer (seen at 10 176 polls on two processors), not the policy.
    if (CESSION_SOUS_TSAN && avec_mutex) continue;
    SCOPED_TRACE(avec_mutex ? "poller taking a mutex" : "poller calling Sleep(0) only");
    Sondages sondages;
    const char* raison = "";
    if (!TravaillerPresDUnSondeur(kArticles, 16, Article::kSeul, sondeur, &sondages, &raison)) {
      GTEST_SKIP() << raison;
    }
    VerifierCompte("polls", sondages.total, kArticles / 2);
  }
}

// The other side: a worker whose items cost a few polls each (four mutex
// pairs, as the converter's tokens at their quickest) shares its
// processor with a poller. Its stretches of calls must not count as
// polls: it keeps the processor, yielding about once in
// kAppelsParCession calls; had it yielded at every window of calls, the
// poller would have polled at least once per item. Counts the poller's
// polls rather than switches, which a loaded machine's preemptions add to.
TEST(Cession, UnTravailleurRapideNEstPasUnSondeur) {
  // Under the thread sanitizer the cheapest poll, as measured, costs a
  // hundred times as much as without, and more than the worker's pairs
  // once they are warm: the split says nothing about the worker there.
  if (CESSION_SOUS_TSAN) GTEST_SKIP() << "costs are not the machine's under the thread sanitizer";
  constexpr int kArticles = 200000;
  Sondages sondages;
  const char* raison = "";
  if (!TravaillerPresDUnSondeur(kArticles, 3, Article::kPartage, Sondeur::kAvecMutex, &sondages,
                                &raison)) {
    GTEST_SKIP() << raison;
  }
  VerifierCompte("polls made while the worker worked", sondages.pendant, kArticles / 2);
}

}  // namespace
