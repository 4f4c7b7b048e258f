// Handles that name nothing, or the wrong kind of object, fail cleanly.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/PoigneeNoyau.h"

namespace {

using essai::Poignee;

// A failed call: its result and the last error it left.
struct Echec {
  // True means the call reported failure; the lambdas passed to Appeler turn each function's own
  // failure value into this.
  bool echoue;
  DWORD erreur;
};

// Runs `appel` with the last error cleared first, so that a code left by an earlier call cannot
// pass for its own. `appel` must return true on failure, and the error is read right after it,
// before another call can change it.
Echec Appeler(const std::function<bool()>& appel) {
  SetLastError(ERROR_SUCCESS);
  bool echoue = appel();
  return {echoue, GetLastError()};
}

// Every call that takes a handle fails on `h` with ERROR_INVALID_HANDLE.
void VerifierInvalidePartout(HANDLE h) {
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  // ResumeThread and WaitForMultipleObjects signal failure by a nonzero value, (DWORD)-1 and
  // WAIT_FAILED, so they are compared with it where the others are simply negated.
  const std::pair<const char*, std::function<bool()>> appels[] = {
      {"CloseHandle", [&] { return !CloseHandle(h); }},
      {"ReleaseMutex", [&] { return !ReleaseMutex(h); }},
      {"SetEvent", [&] { return !SetEvent(h); }},
      {"ResumeThread", [&] { return ResumeThread(h) == static_cast<DWORD>(-1); }},
      {"WaitForMultipleObjects",
       [&] { return WaitForMultipleObjects(1, &h, FALSE, 0) == WAIT_FAILED; }},
  };
  for (const auto& [nom, appel] : appels) {
    SCOPED_TRACE(nom);
    Echec e = Appeler(appel);
    EXPECT_TRUE(e.echoue);
    EXPECT_EQ(e.erreur, DWORD{ERROR_INVALID_HANDLE});
  }
}

// Returns a value that did name a mutex, unlike the made-up ones; the caller has nothing left to
// close.
HANDLE MutexFerme() {
  HANDLE h = CreateMutexA(nullptr, FALSE, nullptr);
  CloseHandle(h);
  return h;
}

HANDLE EvenementFerme() {
  HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(h);
  return h;
}

TEST(Poignees, InconnueFermeeOuDAutreTypeDonnentPoigneeInvalide) {
  Poignee mutex(CreateMutexA(nullptr, FALSE, nullptr));
  Poignee evenement(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  Poignee fil(essai::Lancer([] { return DWORD{0}; }));
  // The thread has ended but its handle stays open, so the refusals below come from the kind of
  // object, not from a closed handle.
  ASSERT_EQ(WaitForSingleObject(fil.get(), INFINITE), WAIT_OBJECT_0);

  struct Cas {
    std::string nom;
    HANDLE h;
  };
  const Cas inconnues[] = {
      {"null", nullptr},
      {"INVALID_HANDLE_VALUE", reinterpret_cast<HANDLE>(intptr_t{-1})},
      {"random value", reinterpret_cast<HANDLE>(uintptr_t{0x12345678})},
      {"huge index", reinterpret_cast<HANDLE>(uintptr_t{0x00000001FFFFFFFC})},
      {"closed mutex", MutexFerme()},
      {"closed event", EvenementFerme()},
  };
  for (const Cas& c : inconnues) {
    SCOPED_TRACE(c.nom);
    VerifierInvalidePartout(c.h);
  }

  // Each call on an object of a kind it does not take.
  const std::pair<std::string, std::function<bool()>> mal_types[] = {
      {"ReleaseMutex(event)", [&] { return !ReleaseMutex(evenement.get()); }},
      {"ReleaseMutex(thread)", [&] { return !ReleaseMutex(fil.get()); }},
      {"SetEvent(mutex)", [&] { return !SetEvent(mutex.get()); }},
      {"SetEvent(thread)", [&] { return !SetEvent(fil.get()); }},
      {"ResumeThread(mutex)", [&] { return ResumeThread(mutex.get()) == static_cast<DWORD>(-1); }},
      {"ResumeThread(event)",
       [&] { return ResumeThread(evenement.get()) == static_cast<DWORD>(-1); }},
  };
  for (const auto& [nom, appel] : mal_types) {
    SCOPED_TRACE(nom);
    Echec e = Appeler(appel);
    EXPECT_TRUE(e.echoue);
    EXPECT_EQ(e.erreur, DWORD{ERROR_INVALID_HANDLE});
  }
}

TEST(Poignees, ValeurFermeeNonRedonneeDeSitot) {
  std::vector<HANDLE> vues;
  for (int i = 0; i < 100; ++i) {
    HANDLE h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // Every earlier value is already closed, hence free to be given out again; the last round
    // compares its handle with 99 of them.
    for (HANDLE v : vues) ASSERT_NE(h, v);
    vues.push_back(h);
    ASSERT_TRUE(CloseHandle(h));
  }
  // The oldest value, closed 99 creations ago, must still be refused instead of closing some newer
  // object.
  EXPECT_FALSE(CloseHandle(vues.front()));
}

TEST(Poignees, WaitForMultipleObjectsRefuseLesMauvaisArguments) {
  // Manual-reset and already signalled: a wait that accepted it would return at once with success,
  // so WAIT_FAILED below can only come from the check of the arguments.
  Poignee a(CreateEventA(nullptr, TRUE, TRUE, nullptr));
  Poignee m(CreateMutexA(nullptr, FALSE, nullptr));
  HANDLE ferme = EvenementFerme();
  std::vector<HANDLE> trop(MAXIMUM_WAIT_OBJECTS + 1, a.get());
  struct Cas {
    std::string nom;
    std::vector<HANDLE> poignees;
    DWORD nombre;
    DWORD erreur;
  };
  // `nombre` is passed apart from the vector's size: "no handle" gives a valid array with a count
  // of 0, so that only the count is wrong.
  const Cas cas[] = {
      {"no handle", {a.get()}, 0, ERROR_INVALID_PARAMETER},
      {"too many", trop, MAXIMUM_WAIT_OBJECTS + 1, ERROR_INVALID_PARAMETER},
      {"same handle twice", {a.get(), a.get()}, 2, ERROR_INVALID_PARAMETER},
      {"one closed", {a.get(), ferme}, 2, ERROR_INVALID_HANDLE},
      // A mutex is waited on alone.
      {"a mutex", {a.get(), m.get()}, 2, ERROR_NOT_SUPPORTED},
  };
  for (const Cas& c : cas) {
    // With FALSE, the signalled first handle would be enough to end the wait, yet a bad second one
    // must still make the call fail.
    for (BOOL tous : {FALSE, TRUE}) {
      SCOPED_TRACE(c.nom + (tous ? " (all)" : " (any)"));
      SetLastError(ERROR_SUCCESS);
      EXPECT_EQ(WaitForMultipleObjects(c.nombre, c.poignees.data(), tous, 0), WAIT_FAILED);
      EXPECT_EQ(GetLastError(), c.erreur);
    }
  }
  EXPECT_EQ(WaitForMultipleObjects(1, nullptr, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
}

// Calls racing with CloseHandle either work or fail with
// ERROR_INVALID_HANDLE; none touches a destroyed object.
TEST(Poignees, AppelsEnCourseAvecLaFermetureSansPlantage) {
  for (int tour = 0; tour < 50; ++tour) {
    HANDLE h = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> depart{false};
    std::vector<std::thread> fils;
    for (int i = 0; i < 3; ++i) {
      fils.emplace_back([&] {
        // Holds the threads back until the store below, so that their calls overlap the close as
        // much as possible.
        while (!depart.load(std::memory_order_acquire)) {
        }
        for (int k = 0; k < 200; ++k) {
          if (!SetEvent(h)) {
            EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
            // No handle is created during the round, so once the value is refused it stays
            // refused. A thread may stop at k = 0 if the close comes first, or finish all 200
            // calls if it comes last; both pass.
            break;
          }
        }
      });
    }
    depart.store(true, std::memory_order_release);
    EXPECT_TRUE(CloseHandle(h));
    // The threads hold `h` and `depart` by reference, so they must end before the round's
    // variables go away.
    for (auto& f : fils) f.join();
  }
}

}  // namespace

namespace {

// A thread that used a handle (and so remembers it) sees it closed by
// another thread.
TEST(Poignees, PoigneeFermeeParUnAutreFilInvalidePartout) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_EQ(WaitForSingleObject(m, INFINITE), WAIT_OBJECT_0);
  ASSERT_TRUE(ReleaseMutex(m));
  // Joined at once, so the close is complete before this thread tries the handle again.
  std::thread([m] { EXPECT_TRUE(CloseHandle(m)); }).join();
  VerifierInvalidePartout(m);
}

// Objects have no names: a name makes nothing, and says so; an empty one
// is no name.
TEST(Poignees, NomsRefuses) {
  struct Cas {
    const char* nom;
    std::function<HANDLE(LPCSTR)> creer;
  };
  const Cas cas[] = {
      {"CreateMutexA", [](LPCSTR nom) { return CreateMutexA(nullptr, FALSE, nom); }},
      {"CreateEventA", [](LPCSTR nom) { return CreateEventA(nullptr, TRUE, FALSE, nom); }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(c.creer("partage"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_NOT_SUPPORTED});
    // Set to an error this time, so that reading ERROR_SUCCESS afterwards proves that a successful
    // creation resets the last error.
    SetLastError(ERROR_INVALID_HANDLE);
    Poignee sans_nom(c.creer(""));
    EXPECT_NE(sans_nom.get(), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_SUCCESS});
  }
}

}  // namespace
