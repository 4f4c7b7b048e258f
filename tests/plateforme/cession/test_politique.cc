// The Sleep(0) policy's decisions on a fake clock and a fake yield: where
// a thread whose calls come at a given pace yields, call by call, whatever
// the machine's load.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "noyau/politique_cession.h"

namespace {

namespace noyau = plateforme::noyau;

// The cheapest poll and the cost of a yield that finds nobody ready, in
// the fake clock's units. A window of 32 calls is empty under
// 32 * kFacteurPollVide * kPoll = 640 units; a yield that takes more than
// twice kSeule let another thread run.
constexpr uint64_t kPoll = 10;
constexpr uint64_t kSeule = 100;
constexpr uint64_t kSeul = kSeule;         // a yield that found nobody ready
constexpr uint64_t kPassee = 10 * kSeule;  // one that let another thread run

// A clock that moves only when told, and a yield that moves it by the
// next of its durations (the last one repeated). Owned by the fixture.
class EnvironnementFactice {
 public:
  explicit EnvironnementFactice(std::vector<uint64_t> durees) : durees_(std::move(durees)) {}

  uint64_t Instant() { return maintenant_; }
  void Ceder() {
    maintenant_ += durees_[std::min(cessions_, durees_.size() - 1)];
    ++cessions_;
  }
  uint64_t PollMinimal() { return kPoll; }
  uint64_t CessionSeule() { return kSeule; }

  void Avancer(uint64_t duree) { maintenant_ += duree; }

 private:
  // Far from 0, where a thread's first window starts.
  uint64_t maintenant_ = 1'000'000;
  std::vector<uint64_t> durees_;
  size_t cessions_ = 0;
};

struct CasCession {
  const char* nom;
  uint64_t ecart;                  // between two Sleep(0), in clock units
  std::vector<uint64_t> cessions;  // how long each yield takes
  int appels;
  std::vector<int> attendues;  // the calls (from 1) that yield
};

class PolitiqueCession : public ::testing::TestWithParam<CasCession> {
 protected:
  // Makes `appels` Sleep(0) calls as cession.h's CederMaintenant and
  // sommeil.cc do, `ecart` apart: the calls that yielded.
  std::vector<int> Appeler(const CasCession& c) {
    EnvironnementFactice env(c.cessions);
    noyau::EtatCession etat;
    std::vector<int> cedes;
    for (int i = 1; i <= c.appels; ++i) {
      env.Avancer(c.ecart);
      const uint32_t n = ++etat.appels;
      if (n % noyau::kAppelsParFenetre == 0 && noyau::FinFenetre(etat, n, env)) {
        noyau::Ceder(etat, env);
        cedes.push_back(i);
      }
    }
    return cedes;
  }
};

TEST_P(PolitiqueCession, AppelsQuiCedent) {
  const CasCession& c = GetParam();
  EXPECT_EQ(Appeler(c), c.attendues);
}

// The first call ends a window that began at 0, never empty; then one
// every 32 calls.
INSTANTIATE_TEST_SUITE_P(
    Rythmes, PolitiqueCession,
    ::testing::Values(
        // A poller beside a working thread: every empty window yields.
        CasCession{"SondeurCedeAChaqueFenetreVide", 5, {kPassee}, 160, {33, 65, 97, 129}},
        // Alone, each yield that helped nobody doubles the wait (1, 2, 4, ...
        // windows) up to the floor of one in 4096 calls.
        CasCession{"SondeurSeulReculeJusquAuPlancher",
                   5,
                   {kSeul},
                   12257,
                   {33, 97, 225, 481, 993, 2017, 4065, 8161, 12257}},
        // A yield that let another thread run starts the back-off afresh.
        CasCession{"CessionUtileRemetLeReculAZero",
                   5,
                   {kSeul, kSeul, kPassee},
                   300,
                   {33, 97, 225, 257, 289}},
        // Exactly twice the cheapest poll per call is no longer empty.
        CasCession{"JusteSousLeSeuilVide", 19, {kPassee}, 100, {33, 65, 97}},
        CasCession{"AuSeuilPasVide", 20, {kPassee}, 8161, {4065, 8161}},
        // A worker keeps the processor up to the floor.
        CasCession{"TravailleurNeCedeQuAuPlancher", 300, {kPassee}, 8161, {4065, 8161}},
        // A yield twice as long as one alone still counts as alone.
        CasCession{
            "CessionDeDeuxFoisLaSeuleCompteCommeSeule", 5, {2 * kSeule}, 300, {33, 97, 225}}),
    [](const ::testing::TestParamInfo<CasCession>& info) { return std::string(info.param.nom); });

// The cost of a yield alone is the best of its sixteen tries, never 0.
struct CasMesure {
  const char* nom;
  std::vector<uint64_t> cessions;
  uint64_t attendue;
};

class MesureCessionSeule : public ::testing::TestWithParam<CasMesure> {};

TEST_P(MesureCessionSeule, MeilleureDesSeize) {
  const CasMesure& c = GetParam();
  EnvironnementFactice env(c.cessions);
  EXPECT_EQ(noyau::MesurerCessionSeule(env), c.attendue);
}

INSTANTIATE_TEST_SUITE_P(
    Durees, MesureCessionSeule,
    ::testing::Values(CasMesure{"Constante", {70}, 70},
                      CasMesure{"UnePreemptionNeComptePas", {5000, 70, 90}, 70},
                      // The 16th try is the last one counted; a 17th is not made.
                      CasMesure{"SeizeEssaisPasPlus",
                                {90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 80, 1},
                                80},
                      CasMesure{"JamaisNulle", {0}, 1}),
    [](const ::testing::TestParamInfo<CasMesure>& info) { return std::string(info.param.nom); });

}  // namespace
