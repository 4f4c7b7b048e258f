// How the value of PLATEFORME_SANS turns the kernel layer's fast paths off.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "noyau/reglages.h"

namespace {

using plateforme::noyau::LireReglages;
using plateforme::noyau::Reglages;

// What a row expects: the choices still made, in the order of Reglages.
struct CasReglages {
  const char* nom;
  const char* valeur;
  bool placement, cession;
};

// What GoogleTest prints for a row: its name, not its bytes.
void PrintTo(const CasReglages& c, std::ostream* os) { *os << c.nom; }

class LectureReglages : public ::testing::TestWithParam<CasReglages> {};

TEST_P(LectureReglages, CheminsLaisses) {
  const CasReglages& c = GetParam();
  const Reglages r = LireReglages(c.valeur);
  EXPECT_EQ(r.placement, c.placement);
  EXPECT_EQ(r.cession, c.cession);
}

INSTANTIATE_TEST_SUITE_P(
    Valeurs, LectureReglages,
    ::testing::Values(CasReglages{"NonDefinie", nullptr, true, true},
                      CasReglages{"Vide", "", true, true},
                      CasReglages{"Tout", "tout", false, false},
                      CasReglages{"Placement", "placement", false, true},
                      CasReglages{"Cession", "cession", true, false},
                      CasReglages{"EspacesEtVirgulesEnTrop", " placement,, cession ", false, false},
                      // The words of fast paths that are gone stop nobody.
                      CasReglages{"MotInconnuIgnore", "turbo,membarrier,cession", true, false},
                      // Whole words only, in lower case.
                      CasReglages{"PrefixeNonReconnu", "place,Cession,toute", true, true}),
    [](const ::testing::TestParamInfo<CasReglages>& info) { return std::string(info.param.nom); });

}  // namespace
