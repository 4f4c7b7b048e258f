// Which processor the threads of CreateThread run on.
//
// Why one processor for a pipeline: the threads of this layer's callers
// hand data to each other through mutexes taken once per item and polled
// between items, with Sleep(0) as their only pause. On separate processors
// every such hand-over moves the mutex's and the data's cache lines from
// one processor to the other, and that traffic, not the work, then sets the
// pace (the converter ran three to four times slower spread over the
// machine than kept on one processor, and six times in the review of the
// kernel layer). On one processor the lines stay in its cache, and Sleep(0)
// hands the processor over, so a waiting thread still gets it and none
// starves. The cost is parallelism within a pipeline, which stages that
// wait on each other have little use for, and the pipeline's share of a
// processor that other programs bound to it keep busy: the switch
// "placement" (reglages.h) leaves the threads where the system puts them.
//
// By default every thread of CreateThread goes to the process's common
// processor, the one its first creator was running on. A process that runs
// several pipelines places each one's threads together with
// PlacerFilsEnsemble (plateforme/noyau.h), on the processor where the
// fewest threads of CreateThread are placed, so that different pipelines
// run side by side.
//
// A singleton never destroyed; thread-safe through its lock.
#ifndef PLATEFORME_NOYAU_PLACEMENT_H_
#define PLATEFORME_NOYAU_PLACEMENT_H_

#include <sched.h>

#include <mutex>

namespace plateforme::noyau {

class Placements {
 public:
  static Placements& Instance();
  Placements(const Placements&) = delete;
  Placements& operator=(const Placements&) = delete;

  // Guards the counts below and, for fil.cc, where each thread is placed.
  std::mutex& verrou() { return verrou_; }

  // REQUIRES for the rest: verrou() is held.
  //
  // The common processor, chosen from the calling thread's on the first
  // call; -1 when threads are not placed: the switch is off, the calling
  // thread may run on one processor only (its threads inherit that), or
  // the system will not say where it runs.
  int Commun();
  // The processor, among those the calling thread may use, on which the
  // fewest threads are counted; -1 when threads are not placed.
  int MoinsOccupe();
  // One thread more (+1) or less (-1) counted on `processeur`; nothing for
  // -1.
  void Compter(int processeur, int difference);

 private:
  Placements() = default;
  // The processors the calling thread may use, when threads are placed.
  bool Permis(cpu_set_t* permis) const;

  std::mutex verrou_;
  int commun_ = -1;
  int comptes_[CPU_SETSIZE] = {};
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_PLACEMENT_H_
