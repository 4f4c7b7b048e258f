// Mutex and Verrou on the real kernel services.
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "bibliothèques/src/Mutex.h"
#include "bibliothèques/src/Verrou.h"

namespace {

// Whether another thread could take the mutex at once (it gives it back).
bool LibrePourUnAutre(Mutex& mutex) {
  bool obtenu = false;
  std::thread([&] {
    obtenu = mutex.Attendre(0);
    if (obtenu) mutex.Liberer();
  }).join();
  return obtenu;
}

TEST(Mutex, UnSeulProprietaireALaFois) {
  Mutex mutex;
  ASSERT_TRUE(mutex.Valide());
  EXPECT_TRUE(LibrePourUnAutre(mutex));
  mutex.Acquerir();
  EXPECT_FALSE(LibrePourUnAutre(mutex));
  // The owner may wait again without blocking, and releases once per wait.
  EXPECT_TRUE(mutex.Attendre(0));
  mutex.Liberer();
  EXPECT_FALSE(LibrePourUnAutre(mutex));
  mutex.Liberer();
  EXPECT_TRUE(LibrePourUnAutre(mutex));
}

TEST(Mutex, MutexAbandonneNonSignaleCommeObtenu) {
  Mutex mutex;
  std::thread([&] { mutex.Acquerir(); }).join();
  // The wait obtains it, abandoned, which Attendre does not count as success.
  EXPECT_FALSE(mutex.Attendre(INFINITE));
  mutex.Liberer();
  EXPECT_TRUE(LibrePourUnAutre(mutex));
}

TEST(Verrou, TenuPourSaPorteeEtRelacheParUneException) {
  Mutex mutex;
  {
    Verrou verrou(&mutex);
    EXPECT_FALSE(LibrePourUnAutre(mutex));
  }
  EXPECT_TRUE(LibrePourUnAutre(mutex));
  try {
    Verrou verrou(&mutex);
    throw std::runtime_error("sortie");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(LibrePourUnAutre(mutex));
}

TEST(Verrou, ExclutLesAutresFils) {
  Mutex mutex;
  long compte = 0;  // guarded by mutex only
  std::vector<std::thread> fils;
  for (int f = 0; f < 4; ++f) {
    fils.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        Verrou verrou(&mutex);
        ++compte;
      }
    });
  }
  for (std::thread& f : fils) f.join();
  EXPECT_EQ(compte, 8000);
}

}  // namespace
