// The whole converter on sources of a few megabytes, run again and again
// under the schedules that shake a polling pipeline most: its three threads
// pinned to one processor (each runs only when another yields), and busy
// loops on every processor (each slice is contested). Every page must be the
// same, byte for byte, and show exactly the source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "stress/support/Charge.h"
#include "stress/support/Pages.h"
#include "stress/support/Processus.h"
#include "support/RepertoireTemporaire.h"

namespace {

using stress::Binaire;

// Slow runs take smaller sources: under a sanitizer.
bool Lent() { return stress::SousSanitiseur(); }

class Ordonnancement : public ::testing::Test {
 protected:
  void SetUp() override {
    stress::Issue issue = stress::Executer({Binaire("enregistreur"), Binaire("Oustrane.so")});
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }

  // Converts a source of `taille` bytes once as reference (and checks that
  // its page shows the source), then `tours` times in the schedule of
  // `options`, under busy loops when `charge`. Returns the runs that gave
  // the reference page.
  int Campagne(const char* nom, size_t taille, int tours, stress::Options options, bool charge) {
    const std::string source = registre_.repertoire() / "source.cpp";
    const std::string page = registre_.repertoire() / "page.html";
    const std::string texte = stress::SourceCpp(taille, static_cast<uint32_t>(taille));
    stress::Ecrire(source, texte);
    stress::Issue issue = stress::Executer({Binaire("quelvar"), source, page});
    EXPECT_EQ(issue.code, 0) << issue.erreurs;
    const std::string reference = stress::Lire(page);
    EXPECT_TRUE(stress::TexteDuCorps(reference) == stress::SourceLue(texte))
        << "the page does not show the source";

    std::optional<stress::Charge> occupation;
    if (charge) occupation.emplace();
    int identiques = 0;
    for (int tour = 0; tour < tours; ++tour) {
      std::filesystem::remove(page);
      issue = stress::Executer({Binaire("quelvar"), source, page}, options);
      EXPECT_EQ(issue.code, 0) << nom << " run " << tour << ": " << issue.erreurs;
      EXPECT_FALSE(issue.delai_depasse) << nom << " run " << tour << " hung";
      // Not EXPECT_EQ: a diff of megabytes helps nobody.
      bool identique = stress::Lire(page) == reference;
      EXPECT_TRUE(identique) << nom << " run " << tour << " gave another page";
      if (!identique || issue.code != 0) break;
      ++identiques;
    }
    std::printf("%s: %d runs of a %zu-byte source, the same page every time\n", nom, identiques,
                texte.size());
    return identiques;
  }

  // The three schedules. Under busy loops every yield of the pipeline hands
  // a whole time slice to a loop, so those runs take smaller sources.
  void Schedules(size_t taille_epinglee, size_t taille_chargee, int tours) {
    stress::Options epingle;
    epingle.processeur = stress::Processeurs().front();
    EXPECT_EQ(Campagne("pinned", taille_epinglee, tours, epingle, false), tours);
    EXPECT_EQ(Campagne("loaded", taille_chargee, tours, {}, true), tours);
    EXPECT_EQ(Campagne("pinned and loaded", taille_chargee, tours, epingle, true), tours);
  }

  essai::RegistreTemporaire registre_;
};

// Sized for what each schedule must show. Pinned: a source of some
// hundred thousand tokens, each handed from thread to thread on one
// processor. Under busy loops: thousands of hand-overs contested by the
// loops, which are the pipeline's real yields: under the Sleep(0) policy
// a 64 KB source makes them; where every Sleep(0) yields, each of its
// tokens is one, and 4 KB (some 1,300 tokens, three threads) makes more
// than 64 KB does under the policy, where 64 KB would spend half an hour
// waiting out the loops' time slices on two processors.
TEST_F(Ordonnancement, MemePageEpingleEtSousCharge) {
  const bool lent = Lent();
  const size_t sous_charge = stress::ChaqueSleepCede() ? (4 << 10) : lent ? (24 << 10) : (64 << 10);
  Schedules(lent ? (256 << 10) : (1 << 20), sous_charge, 2);
}

TEST_F(Ordonnancement, MemePageEpingleEtSousChargeLongue) {
  if (!stress::LonguesDemandees()) GTEST_SKIP() << "set QUELVAR_LONGUE=1 for the long runs";
  bool lent = Lent();
  Schedules(lent ? (1 << 20) : (4 << 20), lent ? (128 << 10) : (512 << 10), 40);
}

}  // namespace
