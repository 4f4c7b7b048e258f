// The conversions of a tree run: up to contexte.taches pipelines at once,
// each the one-file program's three threads on one processor of its own
// (PipelinePermanent), each with its own components from the shared factories
// (FabriquesPartagees), its page handed to the batch (LotPages) once whole.
// A file's failure ends its own pipeline only and is told once; a failure
// every file would meet (a component, the runtime) is told once and stops
// the run after the pipelines already running.
//
// Owned by the tree's entry point for one call of Executer; its worker
// threads end before Executer returns.
#ifndef CLIENT_ORDONNANCEUR_H_
#define CLIENT_ORDONNANCEUR_H_

#include <atomic>
#include <cstdint>
#include <vector>

#include "client/ContexteArbre.h"
#include "client/CrochetsTraitement.h"
#include "client/LotPages.h"
#include "client/ServicesFils.h"

class Ordonnanceur {
 public:
  // REQUIRES: all four outlive the object; the calling thread is in the
  // multithreaded apartment for composants' sake.
  Ordonnanceur(ContexteArbre& contexte, ServicesFils& fils, SourceComposants& composants,
               LotPages& lot)
      : contexte_(contexte), fils_(fils), composants_(composants), lot_(lot) {}
  Ordonnanceur(const Ordonnanceur&) = delete;
  Ordonnanceur& operator=(const Ordonnanceur&) = delete;

  // Converts every work item marked a_convertir, commits the last batch,
  // and marks each item converti (its page in place) or echoue. On a
  // terminal, redraws the progress line meanwhile. Throws std::bad_alloc.
  void Executer();

  // Whether a failure common to every file stopped the run.
  bool Arrete() const { return arret_.load(); }

 private:
  struct Poste;
  void Travailler(Poste& poste);
  void Convertir(Poste& poste, size_t indice);
  // Records what the commits made of the pages in faites, and empties it.
  void Noter(std::vector<PageFaite>& faites);
  std::string Progression(double secondes) const;

  ContexteArbre& contexte_;
  ServicesFils& fils_;
  SourceComposants& composants_;
  LotPages& lot_;
  std::vector<size_t> a_faire_;  // indices in contexte_.travaux
  std::atomic<size_t> suivant_{0};
  std::atomic<size_t> faits_{0};
  std::atomic<uint64_t> octets_{0};
  std::atomic<size_t> courant_{0};  // the last item started, plus one
  std::atomic<bool> arret_{false};
};

#endif  // CLIENT_ORDONNANCEUR_H_
