// The pending text against a plain string doing the same cuts.
#include <gtest/gtest.h>

#include <string>

#include "client/TexteEnAttente.h"

namespace {

TEST(TexteEnAttente, CoupesEtAjoutsMelesCommeUneChaine) {
  TexteEnAttente attente;
  std::string modele;
  unsigned graine = 7;
  // Enough bytes to cross the compaction threshold many times, with cuts of
  // every size, a total drain now and then, and NUL and high bytes.
  for (int tour = 0; tour < 3000; ++tour) {
    graine = graine * 1103515245u + 12345u;
    std::string morceau((graine >> 8) % 40, static_cast<char>(graine >> 16));
    attente.Ajouter(morceau);
    modele += morceau;
    size_t coupe = modele.empty() ? 0 : (graine >> 4) % (modele.size() + 1);
    if (tour % 97 == 0) coupe = modele.size();
    attente.Retirer(coupe);
    modele.erase(0, coupe);
    ASSERT_EQ(attente.Vue(), modele) << "tour " << tour;
    ASSERT_EQ(attente.Vide(), modele.empty());
  }
}

// A block grown by one long text is shrunk once that text is cut or drained:
// what is left, and what comes after, must survive the shrink.
TEST(TexteEnAttente, GrandBlocReduitSansRienPerdre) {
  const std::string long_texte(40 << 20, 'a');
  TexteEnAttente attente;
  attente.Ajouter(long_texte);
  attente.Ajouter(std::string_view("fin\0\xE9", 5));
  attente.Retirer(long_texte.size());
  EXPECT_EQ(attente.Vue(), std::string_view("fin\0\xE9", 5));
  attente.Ajouter("x");
  EXPECT_EQ(attente.Vue(), std::string_view("fin\0\xE9x", 6));
  attente.Effacer();
  EXPECT_TRUE(attente.Vide());
  attente.Ajouter(long_texte);
  attente.Effacer();
  attente.Ajouter("y");
  EXPECT_EQ(attente.Vue(), "y");
}

}  // namespace
