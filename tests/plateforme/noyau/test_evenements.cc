// Events: automatic and manual reset, and how waits consume them.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "support/PoigneeNoyau.h"

namespace {

using essai::Lancer;
using essai::Poignee;

TEST(Evenements, EtatInitialEtRemises) {
  struct Cas {
    BOOL manuel;
    BOOL initial;
    DWORD premiere, seconde;  // two waits of 0 ms in a row
  };
  const Cas cas[] = {
      {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},  // the first wait resets it
      {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
      {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},  // stays set
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(testing::Message() << "manual " << c.manuel << " initial " << c.initial);
    Poignee e(CreateEventA(nullptr, c.manuel, c.initial, nullptr));
    ASSERT_NE(e.get(), nullptr);
    EXPECT_EQ(WaitForSingleObject(e.get(), 0), c.premiere);
    EXPECT_EQ(WaitForSingleObject(e.get(), 0), c.seconde);
    EXPECT_TRUE(SetEvent(e.get()));
    EXPECT_TRUE(SetEvent(e.get()));  // no effect on a set event
    EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e.get(), 0), c.manuel ? WAIT_OBJECT_0 : WAIT_TIMEOUT);
  }
}

// Each SetEvent of an automatic event lets exactly one sleeper through;
// a manual one lets them all.
TEST(Evenements, AutomatiqueLibereUnAttenteParSignal) {
  constexpr int kAttendants = 3;
  Poignee e(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  Poignee reveil(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  std::atomic<int> passes{0};
  std::vector<Poignee> fils;
  HANDLE h = e.get(), r = reveil.get();
  for (int i = 0; i < kAttendants; ++i) {
    fils.emplace_back(Lancer([&passes, h, r] {
      EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
      passes.fetch_add(1, std::memory_order_acq_rel);
      SetEvent(r);
      return DWORD{0};
    }));
  }
  for (int n = 1; n <= kAttendants; ++n) {
    SetEvent(h);
    ASSERT_EQ(WaitForSingleObject(r, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(r, 20), WAIT_TIMEOUT);  // nobody else went through
    EXPECT_EQ(passes.load(), n);
  }
  HANDLE tous[kAttendants] = {fils[0].get(), fils[1].get(), fils[2].get()};
  EXPECT_EQ(WaitForMultipleObjects(kAttendants, tous, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_TIMEOUT);  // each signal was consumed
}

TEST(Evenements, ManuelLibereChaqueAttente) {
  Poignee e(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE h = e.get();
  std::vector<Poignee> fils;
  HANDLE poignees[4];
  DWORD resultats[4] = {WAIT_FAILED, WAIT_FAILED, WAIT_FAILED, WAIT_FAILED};
  for (DWORD& resultat : resultats) {
    fils.emplace_back(Lancer([h, &resultat] {
      resultat = WaitForSingleObject(h, INFINITE);
      return DWORD{0};
    }));
    poignees[fils.size() - 1] = fils.back().get();
  }
  SetEvent(h);
  ASSERT_EQ(WaitForMultipleObjects(4, poignees, TRUE, INFINITE), WAIT_OBJECT_0);
  for (DWORD resultat : resultats) EXPECT_EQ(resultat, WAIT_OBJECT_0);
}

// A wait-all takes nothing until every object is signalled: the automatic
// event stays set while the manual one is not, and is consumed with it.
TEST(Evenements, AttenteDeTousNeChangeRienAvantQueTousSoientSignales) {
  Poignee automatique(CreateEventA(nullptr, FALSE, TRUE, nullptr));
  Poignee manuel(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  HANDLE paire[2] = {automatique.get(), manuel.get()};
  EXPECT_EQ(WaitForMultipleObjects(2, paire, TRUE, 20), WAIT_TIMEOUT);
  // Any-wait takes the automatic event alone; put it back.
  EXPECT_EQ(WaitForMultipleObjects(2, paire, FALSE, 0), WAIT_OBJECT_0);
  SetEvent(automatique.get());
  HANDLE h = manuel.get();
  Poignee signaleur(Lancer([h] {
    Sleep(10);
    SetEvent(h);
    return DWORD{0};
  }));
  EXPECT_EQ(WaitForMultipleObjects(2, paire, TRUE, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatique.get(), 0), WAIT_TIMEOUT);  // consumed
  EXPECT_EQ(WaitForSingleObject(manuel.get(), 0), WAIT_OBJECT_0);      // stays set
}

}  // namespace
