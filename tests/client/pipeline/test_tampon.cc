// The shared buffer and the finished-flag protocol between two threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

#include "client/ParametresFil.h"
#include "client/TamponPartage.h"
#include "client/support/Vidages.h"
#include "plateforme/noyau.h"

namespace {

using namespace std::string_literals;

TEST(TamponPartage, EmporterRendToutOuRienDansLOrdre) {
  TamponPartage tampon;
  ASSERT_TRUE(tampon.Valide());
  EXPECT_EQ(tampon.Emporter(), "");
  tampon.Ajouter("ab\0\xE9"s);
  tampon.Ajouter("");
  tampon.Ajouter(
      "\xFF"
      "c");
  EXPECT_EQ(tampon.Emporter(),
            "ab\0\xE9\xFF"
            "c"s);
  EXPECT_EQ(tampon.Emporter(), "");
  tampon.Ajouter("d");
  EXPECT_EQ(tampon.Emporter(), "d");
}

// Short appends are copied by moves of 1, 2, 4 or 8 bytes that overlap:
// every length around those widths, with no two bytes alike, so that a
// move at a wrong offset shows.
TEST(TamponPartage, AjoutsDeToutesLesLongueursCourtes) {
  TamponPartage tampon;
  std::string attendu;
  unsigned char octet = 0;
  for (int tour = 0; tour < 3; ++tour) {
    for (size_t longueur = 0; longueur <= 40; ++longueur) {
      std::string texte;
      for (size_t i = 0; i < longueur; ++i) texte.push_back(static_cast<char>(++octet));
      tampon.Ajouter(texte);
      attendu += texte;
      if (longueur % 13 == 12) {
        ASSERT_EQ(tampon.Emporter(), std::exchange(attendu, "")) << longueur;
      }
    }
  }
  EXPECT_EQ(tampon.Emporter(), attendu);
}

TEST(TamponPartage, RienDePerduEntreLeDernierEmporterEtLeDrapeau) {
  TamponPartage tampon;
  ParametresFil fil("x", &tampon);
  std::string attendu;
  for (int i = 0; i < 2000; ++i) attendu += std::to_string(i) + ",";
  std::thread producteur([&] {
    for (int i = 0; i < 2000; ++i) tampon.Ajouter(std::to_string(i) + ",");
    fil.termine.store(true, std::memory_order_release);
  });
  const std::string recu = essai::ToutEmporter(fil);
  producteur.join();
  EXPECT_EQ(recu, attendu);
}

}  // namespace
