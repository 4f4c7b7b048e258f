// The module counter: its count, its idle event, and its use from many
// threads at once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "bibliothèques/src/CompteurModule.h"

namespace {

bool Signale(HANDLE evenement) { return WaitForSingleObject(evenement, 0) == WAIT_OBJECT_0; }

TEST(CompteurModule, CompteEtSignaleChaqueRetourAZero) {
  CompteurModule compteur;
  ASSERT_NE(compteur.EvenementInactif(), nullptr);
  EXPECT_TRUE(compteur.EstNul());
  EXPECT_FALSE(Signale(compteur.EvenementInactif()));

  compteur.Incrementer();
  compteur.Incrementer();
  EXPECT_FALSE(compteur.EstNul());
  compteur.Decrementer();
  EXPECT_FALSE(Signale(compteur.EvenementInactif()));
  compteur.Decrementer();
  EXPECT_TRUE(compteur.EstNul());
  EXPECT_TRUE(Signale(compteur.EvenementInactif()));
  // Automatic reset: the wait consumed the signal.
  EXPECT_FALSE(Signale(compteur.EvenementInactif()));

  // Below zero and back also counts as a return to zero.
  compteur.Decrementer();
  EXPECT_EQ(compteur.Valeur(), -1);
  EXPECT_FALSE(compteur.EstNul());
  EXPECT_FALSE(Signale(compteur.EvenementInactif()));
  compteur.Incrementer();
  EXPECT_TRUE(compteur.EstNul());
}

TEST(CompteurModule, DeNombreuxFilsEquilibrentLeCompte) {
  CompteurModule compteur;
  std::vector<std::thread> fils;
  for (int f = 0; f < 6; ++f) {
    fils.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) {
        compteur.Incrementer();
        compteur.EstNul();
        compteur.Decrementer();
      }
    });
  }
  for (std::thread& f : fils) f.join();
  EXPECT_TRUE(compteur.EstNul());
  EXPECT_EQ(compteur.Valeur(), 0);
}

}  // namespace
