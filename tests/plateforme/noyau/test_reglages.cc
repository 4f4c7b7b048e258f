// How the value of PLATEFORME_SANS turns the kernel layer's fast paths off.
#include <gtest/gtest.h>

#include "noyau/reglages.h"

namespace {

using plateforme::noyau::LireReglages;
using plateforme::noyau::Reglages;

// What a row expects: the paths still taken, in the order of Reglages.
struct CasReglages {
  // The lambda at the end turns this into the test's name, so it must be unique among the rows and
  // hold only characters that gtest accepts there.
  const char* nom;
  // A null pointer stands for a variable that is not set, and is kept apart from "", a variable
  // set to nothing. Both must leave the five paths on.
  const char* valeur;
  bool sequence, barriere, membarrier, placement, cession;
};

class LectureReglages : public ::testing::TestWithParam<CasReglages> {};

// The checks are EXPECT, not ASSERT, so a row that fails reports each field that differs.
TEST_P(LectureReglages, CheminsLaisses) {
  const CasReglages& c = GetParam();
  const Reglages r = LireReglages(c.valeur);
  EXPECT_EQ(r.sequence, c.sequence);
  EXPECT_EQ(r.barriere, c.barriere);
  EXPECT_EQ(r.membarrier, c.membarrier);
  EXPECT_EQ(r.placement, c.placement);
  EXPECT_EQ(r.cession, c.cession);
}

// A listed word turns its own path off: "sequence,barriere" gives false, false, true, true, true.
// Surrounding spaces, empty items and unknown words change nothing.
INSTANTIATE_TEST_SUITE_P(
    Valeurs, LectureReglages,
    ::testing::Values(
        CasReglages{"NonDefinie", nullptr, true, true, true, true, true},
        CasReglages{"Vide", "", true, true, true, true, true},
        CasReglages{"Tout", "tout", false, false, false, false, false},
        CasReglages{"Placement", "placement", true, true, true, false, true},
        CasReglages{"Cession", "cession", true, true, true, true, false},
        CasReglages{"Membarrier", "membarrier", true, true, false, true, true},
        CasReglages{"SequenceEtBarriere", "sequence,barriere", false, false, true, true, true},
        CasReglages{"EspacesEtVirgulesEnTrop", " placement,, cession ", true, true, true, false,
                    false},
        CasReglages{"MotInconnuIgnore", "turbo,barriere", true, false, true, true, true},
        // Whole words only, in lower case.
        CasReglages{"PrefixeNonReconnu", "place,Cession,toute", true, true, true, true, true}),
    [](const ::testing::TestParamInfo<CasReglages>& info) { return std::string(info.param.nom); });

}  // namespace
