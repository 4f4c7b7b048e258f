// A thread of CreateThread registers no thread_local destructor: the C
// library ends the process when it finds no memory to register one, and a
// converter short of memory must say so, not abort. Its end cleans up
// through the routine's return instead. Other threads, whose end nothing
// else sees, register one (which shows that the count below works).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "support/PoigneeNoyau.h"

namespace {

// Registrations made by a thread that watches itself (see below).
std::atomic<int> inscriptions{0};
constinit thread_local bool surveille = false;

}  // namespace

// Every thread_local destructor is registered through this function of the
// C library: the test's own definition comes first, counts, and passes on.
extern "C" __attribute__((visibility("default"))) int __cxa_thread_atexit_impl(
    void (*fonction)(void*), void* objet, void* dso) {
  using Suivante = int (*)(void (*)(void*), void*, void*);
  static const auto suivante =
      reinterpret_cast<Suivante>(dlsym(RTLD_NEXT, "__cxa_thread_atexit_impl"));
  if (surveille) ++inscriptions;
  return suivante(fonction, objet, dso);
}

namespace {

using essai::Poignee;

// What a thread does with the platform before it ends: every call that
// used to arm a clean-up at the thread's end.
void Travailler() {
  Poignee mutex(CreateMutexA(nullptr, FALSE, nullptr));
  Poignee evenement(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(WaitForSingleObject(mutex.get(), INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mutex.get()));
  }
  EXPECT_TRUE(SetEvent(evenement.get()));
  EXPECT_EQ(WaitForSingleObject(evenement.get(), 0), WAIT_OBJECT_0);
  // Owned at the end: its abandonment is the clean-up too.
  EXPECT_EQ(WaitForSingleObject(mutex.get(), INFINITE), WAIT_OBJECT_0);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define FIN_FIL_SOUS_SANITISEUR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define FIN_FIL_SOUS_SANITISEUR 1
#endif
#endif

TEST(FinFil, AucunDestructeurInscritParUnFilDeCreateThread) {
#ifdef FIN_FIL_SOUS_SANITISEUR
  GTEST_SKIP() << "the sanitizers' own hooks stand where this test counts";
#endif
  struct Cas {
    const char* nom;
    std::function<void()> lancer;
    bool inscrit;
  };
  const Cas cas[] = {
      {"CreateThread",
       [] {
         Poignee fil(essai::Lancer([] {
           surveille = true;
           Travailler();
           return DWORD{0};
         }));
         ASSERT_EQ(WaitForSingleObject(fil.get(), INFINITE), WAIT_OBJECT_0);
       },
       false},
      {"std::thread",
       [] {
         std::thread([] {
           surveille = true;
           Travailler();
         }).join();
       },
       true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    inscriptions = 0;
    c.lancer();
    EXPECT_EQ(inscriptions.load() > 0, c.inscrit) << inscriptions.load() << " registered";
  }
}

}  // namespace
