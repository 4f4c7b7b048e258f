// The Sleep(0) policy's decisions on a fake clock, a fake yield and a fake
// sleep: where a thread whose calls come at a given pace yields or sleeps,
// call by call, whatever the machine's load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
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

// A clock that moves only when told, a yield that moves it by the next of
// its durations (the last one repeated), and a sleep that moves it by
// what was asked and remembers it. Owned by the fixture.
class EnvironnementFactice {
 public:
  explicit EnvironnementFactice(std::vector<uint64_t> durees) : durees_(std::move(durees)) {}

  uint64_t Instant() { return maintenant_; }
  void Ceder() {
    maintenant_ += durees_[std::min(cessions_, durees_.size() - 1)];
    ++cessions_;
  }
  void Dormir(uint32_t microsecondes) {
    maintenant_ += uint64_t{microsecondes} * 1000;
    sommeils_.push_back(microsecondes);
  }
  uint64_t PollMinimal() { return kPoll; }
  uint64_t CessionSeule() { return kSeule; }

  void Avancer(uint64_t duree) { maintenant_ += duree; }

  size_t cessions() const { return cessions_; }
  const std::vector<uint32_t>& sommeils() const { return sommeils_; }

 private:
  // Far from 0, where a thread's first window starts.
  uint64_t maintenant_ = 1'000'000;
  std::vector<uint64_t> durees_;
  size_t cessions_ = 0;
  std::vector<uint32_t> sommeils_;
};

// From call `depuis` (counted from 1) on, the calls come `ecart` apart.
struct Rythme {
  int depuis;
  uint64_t ecart;
};

// A call that slept, and for how many microseconds.
struct Sommeil {
  int appel;
  uint32_t microsecondes;
  bool operator==(const Sommeil&) const = default;
};

struct CasCession {
  const char* nom;
  std::vector<Rythme> rythmes;     // in order of `depuis`, the first from 1
  std::vector<uint64_t> cessions;  // how long each yield takes
  int appels;
  std::vector<int> attendues;     // the calls that yield
  std::vector<Sommeil> sommeils;  // the calls that sleep
  // The calls that take a mutex (mutex_noyau.h tells the policy), or all of
  // them.
  std::vector<int> prises = {};
  bool prend_toujours = false;
};

// The calls from `premier` to `dernier`, `pas` apart: yields in a row.
std::vector<int> Suite(int premier, int dernier, int pas) {
  std::vector<int> appels;
  for (int i = premier; i <= dernier; i += pas) appels.push_back(i);
  return appels;
}

// Sleeps from `premier` on, doubling from 64 us to 1 ms: after each, a
// warm-up of 16 calls and a window of 32.
std::vector<Sommeil> Sommeils(int premier, int nombre) {
  std::vector<Sommeil> sommeils;
  uint32_t duree = noyau::kSommeilMin;
  for (int i = 0; i < nombre; ++i) {
    sommeils.push_back({premier + 48 * i, duree});
    duree = std::min(2 * duree, noyau::kSommeilMax);
  }
  return sommeils;
}

template <class T>
std::vector<T> Et(std::vector<T> a, const std::vector<T>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What GoogleTest prints for a row: its name, not its bytes.
void PrintTo(const CasCession& c, std::ostream* os) { *os << c.nom; }
void PrintTo(const Sommeil& s, std::ostream* os) {
  *os << "call " << s.appel << ": " << s.microsecondes << " us";
}

class PolitiqueCession : public ::testing::TestWithParam<CasCession> {
 protected:
  // Makes the row's Sleep(0) calls as cession.h's CederMaintenant and
  // sommeil.cc do, at its pace: the calls that yielded, and those that
  // slept.
  void Appeler(const CasCession& c, std::vector<int>* cedes, std::vector<Sommeil>* dormis) {
    EnvironnementFactice env(c.cessions);
    noyau::EtatCession etat;
    size_t rythme = 0;
    size_t prise = 0;
    for (int i = 1; i <= c.appels; ++i) {
      while (rythme + 1 < c.rythmes.size() && c.rythmes[rythme + 1].depuis <= i) ++rythme;
      const bool prend = prise < c.prises.size() && c.prises[prise] == i;
      if (prend) ++prise;
      if (prend || c.prend_toujours) etat.pris = true;
      env.Avancer(c.rythmes[rythme].ecart);
      const uint32_t n = ++etat.appels;
      if (n % noyau::kAppelsParFenetre == 0 && noyau::FinFenetre(etat, n, env)) {
        const size_t cessions = env.cessions();
        const size_t sommeils = env.sommeils().size();
        noyau::Ceder(etat, env);
        if (env.cessions() != cessions) cedes->push_back(i);
        if (env.sommeils().size() != sommeils) dormis->push_back({i, env.sommeils().back()});
      }
    }
  }
};

TEST_P(PolitiqueCession, AppelsQuiCedentOuDorment) {
  const CasCession& c = GetParam();
  std::vector<int> cedes;
  std::vector<Sommeil> dormis;
  Appeler(c, &cedes, &dormis);
  EXPECT_EQ(cedes, c.attendues);
  EXPECT_EQ(dormis, c.sommeils);
}

// The first call ends a window that began at 0, never empty; then one
// every 32 calls. A window of empty polls is under 640 units.
INSTANTIATE_TEST_SUITE_P(
    Rythmes, PolitiqueCession,
    ::testing::Values(
        // A poller beside a working thread: every empty window yields.
        CasCession{
            "SondeurCedeAChaqueFenetreVide", {{1, 5}}, {kPassee}, 160, {33, 65, 97, 129}, {}},
        // Alone, each yield that helped nobody doubles the wait (1, 2, 4, ...
        // windows); past 16 empty windows in a row the thread is idle, and
        // each empty window sleeps, 64 us at first, twice as long each time
        // after, up to 1 ms.
        CasCession{"SondeurSeulReculePuisSEndort",
                   {{1, 5}},
                   {kSeul},
                   1000,
                   {33, 97, 225, 481},
                   Sommeils(513, 11)},
        // Two pollers that hand the processor to each other (their yields
        // let another thread run): idle all the same.
        CasCession{"SondeursQuiSePassentLaMainSEndorment",
                   {{1, 5}},
                   {kPassee},
                   760,
                   Suite(33, 481, 32),
                   Sommeils(513, 6)},
        // Work (a window that is not empty, past the warm-up that follows
        // a sleep) ends the idle state: no sleep until 16 empty windows
        // have passed again, then short ones first.
        CasCession{"LeTravailFinitLeSommeil",
                   {{1, 5}, {620, 300}, {701, 5}},
                   {kSeul},
                   1300,
                   {33, 97, 225, 481},
                   Et(Sommeils(513, 3), Sommeils(1233, 2))},
        // A poller that takes a mutex at each call may be handing work on:
        // it backs off as before, and never sleeps.
        CasCession{"SondeurAvecMutexNeSEndortPas",
                   {{1, 5}},
                   {kSeul},
                   5000,
                   {33, 97, 225, 481, 993, 2017, 4065},
                   {},
                   {},
                   true},
        // A mutex taken, even in the warm-up after a sleep, ends the idle
        // state as work does.
        CasCession{"UnMutexPrisFinitLeSommeil",
                   {{1, 5}},
                   {kSeul},
                   1300,
                   {33, 97, 225, 481, 1185},
                   Et(Sommeils(513, 4), Sommeils(1217, 2)),
                   {665}},
        // A yield that let another thread run starts the back-off afresh.
        CasCession{"CessionUtileRemetLeReculAZero",
                   {{1, 5}},
                   {kSeul, kSeul, kPassee},
                   300,
                   {33, 97, 225, 257, 289},
                   {}},
        // Exactly twice the cheapest poll per call is no longer empty.
        CasCession{"JusteSousLeSeuilVide", {{1, 19}}, {kPassee}, 100, {33, 65, 97}, {}},
        CasCession{"AuSeuilPasVide", {{1, 20}}, {kPassee}, 8161, {4065, 8161}, {}},
        // A worker keeps the processor up to the floor, and never sleeps.
        CasCession{
            "TravailleurNeCedeQuAuPlancher", {{1, 300}}, {kSeul}, 12257, {4065, 8161, 12257}, {}},
        // A yield twice as long as one alone still counts as alone.
        CasCession{"CessionDeDeuxFoisLaSeuleCompteCommeSeule",
                   {{1, 5}},
                   {2 * kSeule},
                   300,
                   {33, 97, 225},
                   {}}),
    [](const ::testing::TestParamInfo<CasCession>& info) { return std::string(info.param.nom); });

// The cost of a yield alone is the best of its sixteen tries, never 0.
struct CasMesure {
  const char* nom;
  std::vector<uint64_t> cessions;
  uint64_t attendue;
};

void PrintTo(const CasMesure& c, std::ostream* os) { *os << c.nom; }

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
