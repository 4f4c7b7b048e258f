// Mutexes: ownership, recursion, time-outs and abandonment.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/PoigneeNoyau.h"

namespace {

using essai::Lancer;
using essai::Poignee;

// What another thread gets from a wait of 0 ms (releasing it if taken).
DWORD EssaiAilleurs(HANDLE m) {
  DWORD r = WAIT_FAILED;
  std::thread([&] {
    r = WaitForSingleObject(m, 0);
    if (r == WAIT_OBJECT_0 || r == WAIT_ABANDONED) ReleaseMutex(m);
  }).join();
  return r;
}

TEST(Mutex, ProprieteEtRecursion) {
  Poignee m(CreateMutexA(nullptr, FALSE, nullptr));
  ASSERT_NE(m.get(), nullptr);
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(ReleaseMutex(m.get()));  // nobody owns it
  EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_OWNER});

  for (int i = 0; i < 3; ++i) ASSERT_EQ(WaitForSingleObject(m.get(), INFINITE), WAIT_OBJECT_0);
  std::thread([&] {
    EXPECT_FALSE(ReleaseMutex(m.get()));  // not the owner
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_OWNER});
  }).join();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ReleaseMutex(m.get()));
    EXPECT_EQ(EssaiAilleurs(m.get()), WAIT_TIMEOUT);  // still held once more
  }
  EXPECT_TRUE(ReleaseMutex(m.get()));
  EXPECT_EQ(EssaiAilleurs(m.get()), WAIT_OBJECT_0);
  EXPECT_FALSE(ReleaseMutex(m.get()));  // one release too many
}

TEST(Mutex, ProprietaireInitial) {
  Poignee m(CreateMutexA(nullptr, TRUE, nullptr));
  EXPECT_EQ(EssaiAilleurs(m.get()), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(m.get()));
  EXPECT_EQ(EssaiAilleurs(m.get()), WAIT_OBJECT_0);
}

TEST(Mutex, DelaiEcouleQuandUnAutreFilLePossede) {
  Poignee m(CreateMutexA(nullptr, TRUE, nullptr));
  HANDLE h = m.get();
  for (DWORD delai : {0u, 1u, 30u}) {
    DWORD resultat = WAIT_FAILED;
    Poignee fil(Lancer([h, delai, &resultat] {
      resultat = WaitForSingleObject(h, delai);
      return DWORD{0};
    }));
    WaitForSingleObject(fil.get(), INFINITE);
    EXPECT_EQ(resultat, WAIT_TIMEOUT) << delai;
  }
  ReleaseMutex(h);
}

// The next owner of a mutex whose owner ended holding it is told so, once,
// whether the owner was one of our threads or not, and whether the waiter
// was already asleep on it.
TEST(Mutex, AbandonneQuandSonProprietaireSeTermine) {
  enum class Fin { kCreateThread, kStdThread };
  for (Fin fin : {Fin::kCreateThread, Fin::kStdThread}) {
    for (bool dormeur : {false, true}) {
      SCOPED_TRACE(testing::Message()
                   << (fin == Fin::kCreateThread ? "CreateThread" : "std::thread")
                   << (dormeur ? ", waiter asleep" : ""));
      Poignee m(CreateMutexA(nullptr, FALSE, nullptr));
      Poignee tenu(CreateEventA(nullptr, TRUE, FALSE, nullptr));
      Poignee lacher(CreateEventA(nullptr, TRUE, dormeur ? FALSE : TRUE, nullptr));
      HANDLE hm = m.get(), ht = tenu.get(), hl = lacher.get();
      auto corps = [=] {
        WaitForSingleObject(hm, INFINITE);
        WaitForSingleObject(hm, INFINITE);  // twice: recursion goes too
        SetEvent(ht);
        WaitForSingleObject(hl, INFINITE);
        return DWORD{0};
      };
      std::thread std_fil;
      Poignee fil;
      if (fin == Fin::kCreateThread) {
        fil = Poignee(Lancer(corps));
      } else {
        std_fil = std::thread(corps);
      }
      ASSERT_EQ(WaitForSingleObject(ht, INFINITE), WAIT_OBJECT_0);
      std::atomic<DWORD> resultat{WAIT_FAILED};
      std::thread attendant([&] {
        resultat = WaitForSingleObject(hm, INFINITE);
        if (resultat == WAIT_ABANDONED) ReleaseMutex(hm);
      });
      if (dormeur) SetEvent(hl);
      attendant.join();
      if (std_fil.joinable()) std_fil.join();
      EXPECT_EQ(resultat.load(), WAIT_ABANDONED);
      EXPECT_EQ(EssaiAilleurs(hm), WAIT_OBJECT_0);  // the mark is gone
    }
  }
}

// Several threads increment a plain counter under the mutex: no increment
// is lost, and (under the thread sanitizer) the mutex orders the accesses.
TEST(Mutex, ExclusionMutuelleSousConcurrence) {
  constexpr int kFils = 4;
  constexpr int kTours = 20000;
  Poignee m(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE hm = m.get();
  long compteur = 0;
  std::atomic<int> echecs{0};
  std::vector<Poignee> fils;
  HANDLE poignees[kFils];
  for (int i = 0; i < kFils; ++i) {
    fils.emplace_back(Lancer([hm, &compteur, &echecs] {
      for (int k = 0; k < kTours; ++k) {
        if (WaitForSingleObject(hm, INFINITE) != WAIT_OBJECT_0) ++echecs;
        ++compteur;
        if (!ReleaseMutex(hm)) ++echecs;
        if (k % 16 == 0) Sleep(0);
      }
      return DWORD{0};
    }));
    poignees[i] = fils.back().get();
  }
  ASSERT_EQ(WaitForMultipleObjects(kFils, poignees, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(echecs.load(), 0);
  EXPECT_EQ(compteur, long{kFils} * kTours);
}

// The threads of CreateThread share one processor, where they only
// interleave where the system preempts one: each round pits one of them
// against a thread pinned to another processor (the same one when the
// process has only one), on a fresh mutex, so that acquisitions and
// releases truly overlap, sleepers and wake-ups among them: no increment
// may be lost.
TEST(Mutex, ExclusionMutuelleQuandUnFilDAilleursSeJoint) {
  constexpr int kManches = 60;
  constexpr int kTours = 3000;
  cpu_set_t permis;
  CPU_ZERO(&permis);
  ASSERT_EQ(sched_getaffinity(0, sizeof permis, &permis), 0);
  for (int manche = 0; manche < kManches; ++manche) {
    Poignee m(CreateMutexA(nullptr, FALSE, nullptr));
    HANDLE hm = m.get();
    long compteur = 0;
    std::atomic<int> processeur_local{-1};
    auto boucle = [hm, &compteur](int decalage) {
      for (int k = 0; k < kTours; ++k) {
        if (WaitForSingleObject(hm, INFINITE) != WAIT_OBJECT_0) return DWORD{1};
        ++compteur;
        if (!ReleaseMutex(hm)) return DWORD{2};
        if ((k + decalage) % 64 == 0) Sleep(0);
      }
      return DWORD{0};
    };
    DWORD code_local = 9;
    Poignee local(Lancer([&] {
      processeur_local.store(sched_getcpu());
      code_local = boucle(0);
      return DWORD{0};
    }));
    DWORD code_ailleurs = 9;
    std::thread ailleurs([&] {
      while (processeur_local.load() < 0) std::this_thread::yield();
      for (int i = 0; i < CPU_SETSIZE; ++i) {
        if (CPU_ISSET(i, &permis) && i != processeur_local.load()) {
          cpu_set_t un;
          CPU_ZERO(&un);
          CPU_SET(i, &un);
          pthread_setaffinity_np(pthread_self(), sizeof un, &un);
          break;
        }
      }
      code_ailleurs = boucle(manche);
    });
    ailleurs.join();
    ASSERT_EQ(WaitForSingleObject(local.get(), INFINITE), WAIT_OBJECT_0);
    ASSERT_EQ(code_local, 0u);
    ASSERT_EQ(code_ailleurs, 0u);
    ASSERT_EQ(compteur, 2L * kTours) << "round " << manche;
  }
}

}  // namespace
