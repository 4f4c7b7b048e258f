// Threads: suspension, handles and the waits on their end.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "support/PoigneeNoyau.h"

namespace {

using essai::Lancer;
using essai::Poignee;

TEST(Fils, SuspenduNeTourneQuApresReprise) {
  std::atomic<bool> parti{false};
  Poignee ev(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  Poignee fil(Lancer(
      [&] {
        parti.store(true, std::memory_order_release);
        return DWORD{7};
      },
      CREATE_SUSPENDED));
  ASSERT_NE(fil.get(), nullptr);
  EXPECT_EQ(WaitForSingleObject(fil.get(), 20), WAIT_TIMEOUT);
  EXPECT_FALSE(parti.load(std::memory_order_acquire));

  EXPECT_EQ(ResumeThread(fil.get()), 1u);  // was suspended, now runs
  ASSERT_EQ(WaitForSingleObject(fil.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(parti.load(std::memory_order_acquire));
  EXPECT_EQ(ResumeThread(fil.get()), 0u);  // not suspended
  // An ended thread stays signalled.
  EXPECT_EQ(WaitForSingleObject(fil.get(), 0), WAIT_OBJECT_0);
}

// The routine's one argument reaches it; what it writes there is seen once
// the wait on the thread's end has returned.
TEST(Fils, RoutineRecoitSonArgument) {
  DWORD identifiant = 0;
  int valeur = 41;
  Poignee fil(CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        ++*static_cast<int*>(p);
        return 0;
      },
      &valeur, 0, &identifiant));
  ASSERT_NE(fil.get(), nullptr);
  EXPECT_NE(identifiant, 0u);
  ASSERT_EQ(WaitForSingleObject(fil.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(valeur, 42);
}

// Makes every later sched_setaffinity of the process fail with EPERM, as
// some sandboxes do. For good: only in a child process.
bool RefuserPlacement() {
  // Loads the system call's number and compares it. On a match the jump skips 0 instructions and
  // lands on the EPERM return; otherwise it skips 1 and lands on the return that allows the call.
  sock_filter filtre[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(__NR_sched_setaffinity), 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  // The length counts instructions, here 4, not bytes.
  sock_fprog programme{static_cast<unsigned short>(std::size(filtre)), filtre};
  // The order matters: without no_new_privs, the kernel refuses a filter from an unprivileged
  // process. The && also skips the filter when the first call fails.
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &programme) == 0;
}

// Where the system refuses to place threads, CreateThread still makes them,
// and PlacerFilsEnsemble succeeds, placing nothing.
TEST(Fils, CreesLaOuLeSystemeRefuseDeLesPlacer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (!RefuserPlacement()) std::_Exit(2);
        int valeur = 0;
        HANDLE fil = CreateThread(
            nullptr, 0,
            [](LPVOID p) -> DWORD {
              *static_cast<int*>(p) = 7;
              return 0;
            },
            &valeur, CREATE_SUSPENDED, nullptr);
        if (fil == nullptr) std::_Exit(3);
        if (!PlacerFilsEnsemble(&fil, 1) || ResumeThread(fil) != 1) std::_Exit(6);
        if (WaitForSingleObject(fil, INFINITE) != WAIT_OBJECT_0) std::_Exit(4);
        std::_Exit(valeur == 7 ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Fils, MauvaisArgumentsRefuses) {
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  SetLastError(ERROR_SUCCESS);
  // The routine is valid this time, so only the flags value 0x1 can cause the refusal.
  EXPECT_EQ(CreateThread(
                nullptr, 0, [](LPVOID) -> DWORD { return 0; }, nullptr, 0x1, nullptr),
            nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

TEST(Fils, FermerLaPoigneeNArretePasLeFil) {
  Poignee feu(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  Poignee fini(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE h_feu = feu.get(), h_fini = fini.get();
  HANDLE fil = Lancer([=] {
    WaitForSingleObject(h_feu, INFINITE);
    SetEvent(h_fini);
    return DWORD{0};
  });
  // The thread cannot have ended yet, as it needs `feu`, which is set only on the next line. With
  // its handle gone, `fini` is what shows that it went on running.
  ASSERT_TRUE(CloseHandle(fil));
  SetEvent(h_feu);
  EXPECT_EQ(WaitForSingleObject(h_fini, INFINITE), WAIT_OBJECT_0);
}

// Three threads, each held by its own event: the wait-all ends only once
// the last has ended; a wait-any gives the lowest index that has ended.
TEST(Fils, AttenteDeTousEtDeLUnSurDesFils) {
  constexpr int kFils = 3;
  std::vector<Poignee> feux, fils;
  std::atomic<int> finis{0};
  for (int i = 0; i < kFils; ++i) {
    feux.emplace_back(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    // The thread captures this copy of the handle, not a reference into `feux`, whose elements
    // move when the vector grows.
    HANDLE feu = feux.back().get();
    fils.emplace_back(Lancer([feu, &finis] {
      WaitForSingleObject(feu, INFINITE);
      // Counted before the thread returns, so a thread whose handle is signalled is already in the
      // total.
      finis.fetch_add(1, std::memory_order_acq_rel);
      return DWORD{0};
    }));
  }
  HANDLE tous[kFils] = {fils[0].get(), fils[1].get(), fils[2].get()};
  EXPECT_EQ(WaitForMultipleObjects(kFils, tous, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForMultipleObjects(kFils, tous, FALSE, 0), WAIT_TIMEOUT);

  SetEvent(feux[2].get());
  EXPECT_EQ(WaitForMultipleObjects(kFils, tous, FALSE, INFINITE), WAIT_OBJECT_0 + 2);
  SetEvent(feux[1].get());
  // SetEvent only allows thread 1 to finish. Without this wait, the any-wait below could run while
  // thread 2 alone has ended, and give index 2.
  ASSERT_EQ(WaitForSingleObject(tous[1], INFINITE), WAIT_OBJECT_0);
  // Threads 1 and 2 have both ended, so the lower index, 1, must win although 2 ended first.
  EXPECT_EQ(WaitForMultipleObjects(kFils, tous, FALSE, INFINITE), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(kFils, tous, TRUE, 20), WAIT_TIMEOUT);
  // Exactly 2: both ended threads have counted themselves, and thread 0 is still held by its
  // event.
  EXPECT_EQ(finis.load(), 2);

  SetEvent(feux[0].get());
  EXPECT_EQ(WaitForMultipleObjects(kFils, tous, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(finis.load(), 3);
}

// The start-up of the converter: several threads created suspended,
// resumed in order, then waited for together.
TEST(Fils, NombreuxFilsSuspendusReprisEtAttendus) {
  constexpr int kFils = MAXIMUM_WAIT_OBJECTS;
  std::atomic<int> lances{0};
  int vus[kFils] = {};
  std::vector<Poignee> fils;
  HANDLE poignees[kFils];
  for (int i = 0; i < kFils; ++i) {
    fils.emplace_back(Lancer(
        [&lances, &vus, i] {
          lances.fetch_add(1, std::memory_order_relaxed);
          vus[i] = i + 1;
          return DWORD{0};
        },
        CREATE_SUSPENDED));
    poignees[i] = fils.back().get();
  }
  EXPECT_EQ(lances.load(), 0);
  for (HANDLE h : poignees) EXPECT_EQ(ResumeThread(h), 1u);
  ASSERT_EQ(WaitForMultipleObjects(kFils, poignees, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(lances.load(), kFils);
  for (int i = 0; i < kFils; ++i) EXPECT_EQ(vus[i], i + 1);
}

}  // namespace
