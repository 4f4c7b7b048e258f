// The processing loops with the page's options: the same body as the
// renderer makes of the whole text at once, whatever the rhythm of the
// reader and however small the limit past which the loop cuts what it
// holds without waiting for more.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "client/FilTraitement.h"
#include "client/Rendu.h"
#include "client/TamponPartage.h"
#include "client/support/ComposantsFactices.h"

namespace {

using essai::TraducteurFactice;
using essai::ValidateurFactice;

// Constructs that span lines, and a line that ends in a splice.
const std::vector<std::string> kLignes = {"#include <vector>\n",
                                          "#define M(a) \\\n",
                                          "  (a + 1'000) /* two\n",
                                          "  lines */\n",
                                          "auto s = R\"x(raw\n",
                                          ")x\"; // if \\\n",
                                          "continued\n",
                                          "\n",
                                          "constexpr int n = 0x1p-3;\n"};

OptionsRendu Tout() {
  OptionsRendu o;
  o.lignes = o.syntaxe = o.html5 = true;
  o.largeur = 1;
  return o;
}

std::string CorpsAttendu() {
  ValidateurFactice validateur(ValidateurFactice::MotsClesCpp23());
  TraducteurFactice traducteur;
  Rendu<ITraductionAsciiHtml> rendu(Tout(), &validateur, &traducteur);
  std::string texte;
  for (const std::string& l : kLignes) texte += l;
  TexteEnAttente attente(texte);
  std::string corps;
  while (!attente.Vide()) corps += rendu.Couper(attente, true);
  return corps;
}

// A reader on a thread of its own, as in the program: each line appended
// after `pause` microseconds, so that the loop finds nothing, part of the
// text or all of it on its passes; the flag after the last line.
class EntrelacementOptions : public ::testing::TestWithParam<std::tuple<int, size_t>> {};

TEST_P(EntrelacementOptions, MemeCorpsQuelsQueSoientLeRythmeEtLaLimite) {
  const auto [pause, limite] = GetParam();
  TamponPartage source, html;
  ParametresFil entree{"source.cpp", &source};
  ParametresFil sortie{"page.html", &html};
  ParametresTraitement traitement{&entree, &sortie};
  traitement.rendu = Tout();
  entree.limite = limite;
  ValidateurFactice validateur(ValidateurFactice::MotsClesCpp23());
  TraducteurFactice traducteur;
  std::thread lecteur([&, pause = pause] {
    for (const std::string& ligne : kLignes) {
      if (pause > 0) std::this_thread::sleep_for(std::chrono::microseconds(pause));
      source.Ajouter(ligne);
    }
    entree.termine.store(true, std::memory_order_release);
  });
  EXPECT_TRUE(Traiter(traitement, &validateur, &traducteur));
  lecteur.join();
  EXPECT_EQ(html.Emporter(), CorpsAttendu());
}

INSTANTIATE_TEST_SUITE_P(PauseEtLimite, EntrelacementOptions,
                         ::testing::Combine(::testing::Values(0, 1, 50, 500),
                                            ::testing::Values(ParametresFil::kLimiteTampon, 8)));

}  // namespace
