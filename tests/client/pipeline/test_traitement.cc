// The processing loops under forced interleavings, the reader on a failing
// source, and the processing thread when the runtime or the components fail.
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/FilLecture.h"
#include "client/FilTraitement.h"
#include "client/Surligneur.h"
#include "client/TamponPartage.h"
#include "client/support/ComposantsFactices.h"
#include "plateforme/com.h"
#include "plateforme/flux_texte.h"
#include "support/RepertoireTemporaire.h"

namespace {

using essai::TraducteurFactice;
using essai::ValidateurFactice;

const std::vector<std::string> kLignes = {"#include <vector>\n",
                                          "int main() {\n",
                                          "   return a<<=b && \xE9t\xE9;\n",
                                          "}\n",
                                          "\n",
                                          "x##y // if\n",
                                          "\n",
                                          "  \t  z\n"};

std::string CorpsAttendu() {
  ValidateurFactice validateur;
  TraducteurFactice traducteur;
  std::string texte;
  for (const std::string& l : kLignes) texte += l;
  TexteEnAttente attente(texte);
  std::string corps;
  while (!attente.Vide()) corps += ExtraireJeton(attente, &validateur, &traducteur);
  return corps;
}

// The records of one run of the processing loop, with the reader played by
// the translator's hook: line after line lands in the source buffer after
// chosen translator calls, so that the loop meets the text in many shapes
// (a token cut at the end of what was pending, the flag set while text is
// still pending, nothing pending for several passes).
struct Traitement {
  TamponPartage source, html;
  ParametresFil entree{"source.cpp", &source};
  ParametresFil sortie{"page.html", &html};
  ParametresTraitement traitement{&entree, &sortie};
};

class Entrelacement : public ::testing::TestWithParam<size_t> {};

TEST_P(Entrelacement, MemeCorpsQuelQueSoitLeRythmeDuLecteur) {
  const size_t pas = GetParam();
  Traitement t;
  ValidateurFactice validateur;
  TraducteurFactice traducteur;
  size_t suivante = 0;
  size_t appels = 0;
  // The first line is there before the loop starts; the rest arrive every
  // pas component calls (an empty pass still asks the validator), the flag
  // right after the last one.
  t.source.Ajouter(kLignes[suivante++]);
  auto lecteur = [&] {
    if (suivante < kLignes.size() && ++appels % pas == 0) {
      t.source.Ajouter(kLignes[suivante++]);
      if (suivante == kLignes.size()) t.entree.termine.store(true);
    }
  };
  validateur.apres_appel = lecteur;
  traducteur.apres_appel = lecteur;
  EXPECT_TRUE(Traiter(t.traitement, &validateur, &traducteur));
  EXPECT_EQ(t.html.Emporter(), CorpsAttendu());
  EXPECT_FALSE(t.sortie.termine.load()) << "the caller sets the writer's flag";
}

INSTANTIATE_TEST_SUITE_P(Pas, Entrelacement, ::testing::Values(1, 2, 3, 5, 8, 13, 40));

// A channel that yields its bytes in pieces of three, then fails.
class CanalDefaillant : public plateforme::CanalOctets {
 public:
  explicit CanalDefaillant(std::string octets) : octets_(std::move(octets)) {}
  ssize_t Lire(char* tampon, size_t n) override {
    if (position_ == octets_.size()) {
      errno = EIO;
      return -1;
    }
    size_t k = std::min({n, size_t{3}, octets_.size() - position_});
    octets_.copy(tampon, k, position_);
    position_ += k;
    return static_cast<ssize_t>(k);
  }
  ssize_t Ecrire(const char*, size_t) override { return -1; }
  int Fermer() override { return 0; }

 private:
  std::string octets_;
  size_t position_ = 0;
};

TEST(FilLecture, ErreurAuMilieuGardeCeQuiEtaitLu) {
  TamponPartage tampon;
  ParametresFil fil("s.cpp", &tampon);
  plateforme::FluxTexteEntree flux(std::make_unique<CanalDefaillant>("a\r\nbc\nd"), 2);
  LireSource(flux, fil);
  EXPECT_EQ(flux.Erreur(), EIO);
  EXPECT_EQ(tampon.Emporter().substr(0, 5), "a\nbc\n");
}

// Whether the thread is in the runtime before FilTraitement starts.
enum class Avant { HorsDuRuntime, DansUnAppartementSta };

// Runs FilTraitement on a thread of its own, first entered in the runtime in
// the single-threaded model when avant says so.
DWORD LancerTraitement(ParametresTraitement& traitement, Avant avant) {
  DWORD resultat = 0;
  std::thread fil([&] {
    bool entre = avant == Avant::DansUnAppartementSta &&
                 SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    resultat = FilTraitement(&traitement);
    if (entre) CoUninitialize();
  });
  fil.join();
  return resultat;
}

TEST(FilTraitement, RuntimeRefuseDrapeauDuRedacteurPose) {
  Traitement t;
  EXPECT_EQ(LancerTraitement(t.traitement, Avant::DansUnAppartementSta), static_cast<DWORD>(-1));
  EXPECT_TRUE(t.sortie.termine.load());
  EXPECT_EQ(t.traitement.echec, "cannot enter the component runtime");
  EXPECT_FALSE(t.entree.termine.load()) << "the reader's flag is the reader's";
  EXPECT_TRUE(t.entree.abandonne.load()) << "a reader waiting for room would wait forever";
}

TEST(FilTraitement, ComposantNonEnregistre) {
  essai::RegistreTemporaire registre;
  Traitement t;
  t.source.Ajouter("int x;\n");
  EXPECT_EQ(LancerTraitement(t.traitement, Avant::HorsDuRuntime), static_cast<DWORD>(-1));
  EXPECT_TRUE(t.sortie.termine.load());
  EXPECT_EQ(t.html.Emporter(), "");
  EXPECT_TRUE(t.entree.abandonne.load());
  EXPECT_NE(t.traitement.echec.find("ValidationMotsCles"), std::string::npos);
  EXPECT_NE(t.traitement.echec.find("0x80040154"), std::string::npos) << t.traitement.echec;
}

// The mark at the very start of a UTF-8 source, whole in the reader's first
// line, is dropped; anywhere else it is a character (U+FEFF).
struct CasMarque {
  const char* nom;
  std::vector<std::string> lignes;  // as the reader hands them on
  std::string texte;                // what the highlighter must get
};

void PrintTo(const CasMarque& cas, std::ostream* os) { *os << cas.nom; }

class MarqueOrdre : public ::testing::TestWithParam<CasMarque> {};

TEST_P(MarqueOrdre, RetireeAuDebutDuFichierSeulement) {
  Traitement t;
  ValidateurFactice validateur;
  essai::TraducteurUnicodeFactice traducteur;
  std::vector<std::string> lignes = GetParam().lignes;
  size_t suivante = 0;
  // A line per validator call, so that the first pass may find nothing.
  validateur.apres_appel = [&] {
    if (suivante < lignes.size()) t.source.Ajouter(lignes[suivante++]);
    if (suivante == lignes.size()) t.entree.termine.store(true);
  };
  if (lignes.empty()) t.entree.termine.store(true);
  EXPECT_TRUE(Traiter(t.traitement, &validateur, &traducteur));

  ValidateurFactice v;
  essai::TraducteurUnicodeFactice u;
  TexteEnAttente attente(GetParam().texte);
  std::string corps;
  while (!attente.Vide()) corps += ExtraireJeton(attente, &v, &u);
  EXPECT_EQ(t.html.Emporter(), corps);
}

INSTANTIATE_TEST_SUITE_P(Cas, MarqueOrdre,
                         ::testing::Values(CasMarque{"AvantInclude",
                                                     {"\xEF\xBB\xBF#include <x>\n", "int y;\n"},
                                                     "#include <x>\nint y;\n"},
                                           CasMarque{"Seule", {"\xEF\xBB\xBF\n"}, "\n"},
                                           CasMarque{"Double",
                                                     {"\xEF\xBB\xBF\xEF\xBB\xBF"
                                                      "a\n"},
                                                     "\xEF\xBB\xBF"
                                                     "a\n"},
                                           CasMarque{"SecondeLigne",
                                                     {"a\n",
                                                      "\xEF\xBB\xBF"
                                                      "b\n"},
                                                     "a\n\xEF\xBB\xBF"
                                                     "b\n"},
                                           CasMarque{"Tronquee", {"\xEF\xBB\n"}, "\xEF\xBB\n"},
                                           CasMarque{"Vide", {}, ""}),
                         [](const ::testing::TestParamInfo<CasMarque>& info) {
                           return info.param.nom;
                         });

}  // namespace
