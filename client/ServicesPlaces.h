// The threads of one pipeline of the tree mode, kept on one processor of
// their own.
//
// The kernel layer puts every thread of CreateThread on one processor that
// the whole process shares, which suits one pipeline (its hand-overs stay in
// one cache) and would run all the tree's pipelines on that one processor.
// This wrapper of ServicesFils moves each thread, as it starts, to the
// processor given for its pipeline, so that the three threads of a pipeline
// still share one and different pipelines run on different ones. A thread
// that the layer did not place (its switch "placement" off, or a process
// allowed one processor) stays where the system puts it.
//
// One object per pipeline run, owned by the thread that starts it, alive
// until its threads have ended; it starts at most kFilsMax threads.
#ifndef CLIENT_SERVICES_PLACES_H_
#define CLIENT_SERVICES_PLACES_H_

#include <vector>

#include "client/ServicesFils.h"

class ServicesPlaces : public ServicesFils {
 public:
  static constexpr int kFilsMax = 3;

  // processeur: where the threads go; -1 leaves them where the layer puts
  // them. REQUIRES: base outlives the object.
  ServicesPlaces(ServicesFils& base, int processeur) : base_(base), processeur_(processeur) {}

  HANDLE CreerSuspendu(LPTHREAD_START_ROUTINE routine, LPVOID parametre) override;
  bool Reprendre(HANDLE fil) override { return base_.Reprendre(fil); }
  bool AttendreTous(const HANDLE* fils, DWORD nombre) override {
    return base_.AttendreTous(fils, nombre);
  }
  void Fermer(HANDLE fil) override { base_.Fermer(fil); }

  // The processors this process may run on, in order; empty when the
  // system will not say.
  static std::vector<int> ProcesseursPermis();

 private:
  struct Depart {
    LPTHREAD_START_ROUTINE routine;
    LPVOID parametre;
    int processeur;
  };
  static DWORD WINAPI Placer(LPVOID parametre);

  ServicesFils& base_;
  const int processeur_;
  Depart departs_[kFilsMax];
  int nombre_ = 0;
};

#endif  // CLIENT_SERVICES_PLACES_H_
