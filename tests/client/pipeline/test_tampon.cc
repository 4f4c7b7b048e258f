// The shared buffer and the finished-flag protocol between two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "client/ParametresFil.h"
#include "client/TamponPartage.h"
#include "plateforme/noyau.h"

namespace {

using namespace std::string_literals;

TEST(TamponPartage, ViderRendTout0uRienDansLOrdre) {
  TamponPartage tampon;
  ASSERT_TRUE(tampon.Valide());
  EXPECT_EQ(tampon.Vider(), "");
  tampon.Ajouter("ab\0\xE9"s);
  tampon.Ajouter("");
  tampon.Ajouter(
      "\xFF"
      "c");
  EXPECT_EQ(tampon.Vider(),
            "ab\0\xE9\xFF"
            "c"s);
  EXPECT_EQ(tampon.Vider(), "");
  tampon.Ajouter("d");
  EXPECT_EQ(tampon.Vider(), "d");
}

TEST(TamponPartage, RienDePerduEntreLeDernierViderEtLeDrapeau) {
  TamponPartage tampon;
  ParametresFil fil("x", &tampon);
  std::string attendu;
  for (int i = 0; i < 2000; ++i) attendu += std::to_string(i) + ",";
  std::thread producteur([&] {
    for (int i = 0; i < 2000; ++i) tampon.Ajouter(std::to_string(i) + ",");
    fil.termine.store(true, std::memory_order_release);
  });
  std::string recu;
  do {
    recu += tampon.Vider();
    Sleep(0);
  } while (!fil.termine.load(std::memory_order_acquire));
  recu += tampon.Vider();
  producteur.join();
  EXPECT_EQ(recu, attendu);
}

}  // namespace
