#include <gtest/gtest.h>

#include "plateforme/langue.h"

namespace {

struct CasFormer {
  const char* modele;
  const char* attendu;
};

// Two pieces, "A" and "BB", in every way a template may place them.
TEST(Former, RemplaceLesMarquesDansLOrdreOuParNumero) {
  const CasFormer cas[] = {
      {"", ""},
      {"rien", "rien"},
      {"%s", "A"},
      {"%s et %s", "A et BB"},
      {"%2$s avant %1$s", "BB avant A"},
      {"%1$s%1$s", "AA"},
      {"100%% de %s", "100% de A"},
      {"%s %s %s", "A BB "},   // a third piece that was not given
      {"%3$s|%0$s", "|%0$s"},  // beyond the pieces; no piece 0
      {"%d %x %", "%d %x %"},  // not placeholders of this template
      {"fin %1$", "fin %1$"},
  };
  for (const CasFormer& c : cas) {
    EXPECT_EQ(plateforme::Former(c.modele, {"A", "BB"}), c.attendu) << c.modele;
  }
}

TEST(Former, GardeLesOctetsDesMorceaux) {
  const std::string nul("a\0b", 3);
  EXPECT_EQ(plateforme::Former("<%s>", {nul}), "<" + nul + ">");
}

}  // namespace
