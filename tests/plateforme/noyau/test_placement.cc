// Where the threads of CreateThread run: together on one processor, and
// each set given to PlacerFilsEnsemble on a processor of its own. With the
// placement switched off (PLATEFORME_SANS=placement, as noyau.sans_tout
// runs this suite) or a process bound to one processor, they keep the
// process's processors and the calls still succeed.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "noyau/reglages.h"
#include "support/PoigneeNoyau.h"

namespace {

using essai::Lancer;
using essai::Poignee;

cpu_set_t PermisDuProcessus() {
  cpu_set_t permis;
  CPU_ZERO(&permis);
  EXPECT_EQ(sched_getaffinity(0, sizeof permis, &permis), 0);
  return permis;
}

// Whether this process places threads at all.
bool Places() {
  cpu_set_t permis = PermisDuProcessus();
  return plateforme::noyau::LireReglages(std::getenv(plateforme::noyau::kVariable)).placement &&
         CPU_COUNT(&permis) >= 2;
}

// Threads of CreateThread made suspended, each of which records the
// processors it may run on once resumed, then stays alive until Finir, so
// that all of them count at once.
class Ensembles {
 public:
  Ensembles() : fin_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Ensembles() { Finir(); }

  // A set of `nombre` new threads: its handles.
  std::vector<HANDLE> Creer(int nombre) {
    std::vector<HANDLE> poignees;
    for (int i = 0; i < nombre; ++i) {
      vus_.push_back(std::make_unique<cpu_set_t>());
      cpu_set_t* vu = vus_.back().get();
      HANDLE fin = fin_.get();
      fils_.emplace_back(Lancer(
          [vu, fin] {
            pthread_getaffinity_np(pthread_self(), sizeof *vu, vu);
            WaitForSingleObject(fin, INFINITE);
            return DWORD{0};
          },
          CREATE_SUSPENDED));
      EXPECT_NE(fils_.back().get(), nullptr);
      poignees.push_back(fils_.back().get());
    }
    return poignees;
  }

  // Resumes every thread, lets them record, and ends them.
  void Finir() {
    if (fils_.empty()) return;
    std::vector<HANDLE> poignees;
    for (Poignee& f : fils_) {
      ResumeThread(f.get());
      poignees.push_back(f.get());
    }
    SetEvent(fin_.get());
    for (HANDLE h : poignees) EXPECT_EQ(WaitForSingleObject(h, INFINITE), WAIT_OBJECT_0);
    termines_.insert(termines_.end(), std::make_move_iterator(fils_.begin()),
                     std::make_move_iterator(fils_.end()));
    fils_.clear();
  }

  // What thread `i` (in order of creation) recorded. REQUIRES: Finir.
  const cpu_set_t& Vu(int i) const { return *vus_[i]; }

 private:
  Poignee fin_;
  std::vector<Poignee> fils_;
  std::vector<Poignee> termines_;
  std::vector<std::unique_ptr<cpu_set_t>> vus_;
};

// The one processor of `ensemble`, or -1 when it holds several.
int Seul(const cpu_set_t& ensemble) {
  if (CPU_COUNT(&ensemble) != 1) return -1;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &ensemble)) return i;
  }
  return -1;
}

TEST(Placement, LesFilsDeCreateThreadPartagentUnProcesseur) {
  constexpr int kFils = 3;
  Ensembles ensembles;
  ensembles.Creer(kFils);
  ensembles.Finir();
  const cpu_set_t permis = PermisDuProcessus();
  for (int i = 0; i < kFils; ++i) {
    SCOPED_TRACE(i);
    if (Places()) {
      EXPECT_GE(Seul(ensembles.Vu(i)), 0);
      EXPECT_EQ(Seul(ensembles.Vu(i)), Seul(ensembles.Vu(0)));
    } else {
      EXPECT_TRUE(CPU_EQUAL(&ensembles.Vu(i), &permis));
    }
  }
}

// Sets of three, as many as the process has processors (up to four), all
// alive at once: each set on one processor, no two sets on the same.
TEST(Placement, ChaqueEnsembleSurSonProcesseur) {
  constexpr int kParEnsemble = 3;
  const cpu_set_t permis = PermisDuProcessus();
  const int ensembles_voulus = std::max(2, std::min(CPU_COUNT(&permis), 4));
  Ensembles ensembles;
  for (int e = 0; e < ensembles_voulus; ++e) {
    std::vector<HANDLE> fils = ensembles.Creer(kParEnsemble);
    ASSERT_TRUE(PlacerFilsEnsemble(fils.data(), kParEnsemble));
  }
  ensembles.Finir();
  std::set<int> processeurs;
  for (int e = 0; e < ensembles_voulus; ++e) {
    SCOPED_TRACE(e);
    const int premier = e * kParEnsemble;
    for (int i = premier; i < premier + kParEnsemble; ++i) {
      if (Places()) {
        EXPECT_GE(Seul(ensembles.Vu(i)), 0);
        EXPECT_EQ(Seul(ensembles.Vu(i)), Seul(ensembles.Vu(premier)));
      } else {
        EXPECT_TRUE(CPU_EQUAL(&ensembles.Vu(i), &permis));
      }
    }
    processeurs.insert(Seul(ensembles.Vu(premier)));
  }
  if (Places()) {
    EXPECT_EQ(processeurs.size(), static_cast<size_t>(ensembles_voulus));
  }
}

// The threads of a set that has ended count nowhere: a set placed then
// takes the processor it left, not one whose set still runs.
TEST(Placement, UnEnsembleTermineLibereSonProcesseur) {
  if (!Places()) GTEST_SKIP() << "threads are not placed here";
  const cpu_set_t permis = PermisDuProcessus();
  // A live set on every processor but one.
  Ensembles vivants;
  for (int e = 0; e < CPU_COUNT(&permis) - 1; ++e) {
    std::vector<HANDLE> fils = vivants.Creer(1);
    ASSERT_TRUE(PlacerFilsEnsemble(fils.data(), 1));
  }
  int libere;
  {
    Ensembles termine;
    std::vector<HANDLE> fils = termine.Creer(2);
    ASSERT_TRUE(PlacerFilsEnsemble(fils.data(), 2));
    termine.Finir();
    libere = Seul(termine.Vu(0));
  }
  Ensembles suivant;
  std::vector<HANDLE> fils = suivant.Creer(2);
  ASSERT_TRUE(PlacerFilsEnsemble(fils.data(), 2));
  suivant.Finir();
  EXPECT_EQ(Seul(suivant.Vu(0)), libere);
}

TEST(Placement, MauvaisArgumentsRefuses) {
  Poignee mutex(CreateMutexA(nullptr, FALSE, nullptr));
  Poignee fini(Lancer([] { return DWORD{0}; }));
  ASSERT_EQ(WaitForSingleObject(fini.get(), INFINITE), WAIT_OBJECT_0);
  HANDLE ferme = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(ferme);
  std::vector<HANDLE> trop(MAXIMUM_WAIT_OBJECTS + 1, fini.get());
  struct Cas {
    const char* nom;
    std::vector<HANDLE> poignees;
    DWORD nombre;
    DWORD erreur;
  };
  const Cas cas[] = {
      {"no thread", {fini.get()}, 0, ERROR_INVALID_PARAMETER},
      {"too many", trop, MAXIMUM_WAIT_OBJECTS + 1, ERROR_INVALID_PARAMETER},
      {"a mutex", {fini.get(), mutex.get()}, 2, ERROR_INVALID_HANDLE},
      {"a closed handle", {ferme}, 1, ERROR_INVALID_HANDLE},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PlacerFilsEnsemble(c.poignees.data(), c.nombre));
    EXPECT_EQ(GetLastError(), c.erreur);
  }
  EXPECT_FALSE(PlacerFilsEnsemble(nullptr, 1));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  // A thread that has ended is left alone.
  HANDLE h = fini.get();
  EXPECT_TRUE(PlacerFilsEnsemble(&h, 1));
}

}  // namespace
