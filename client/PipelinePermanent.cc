#include "client/PipelinePermanent.h"

#include "client/Echecs.h"
#include "client/FilEcriture.h"
#include "client/FilLecture.h"
#include "client/FilTraitement.h"
#include "client/Interruption.h"
#include "plateforme/langue.h"

PipelinePermanent::PipelinePermanent(ServicesFils& fils)
    : fils_(fils), etapes_{{this, FilLecture}, {this, FilEcriture}, {this, FilTraitement}} {}

PipelinePermanent::~PipelinePermanent() { Arreter(); }

void PipelinePermanent::Arreter() {
  if (nombre_ == 0) return;
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    fin_ = true;
  }
  change_.notify_all();
  fils_.AttendreTous(poignees_, static_cast<DWORD>(nombre_));
  for (int i = 0; i < nombre_; ++i) fils_.Fermer(poignees_[i]);
  nombre_ = 0;
}

std::string PipelinePermanent::Demarrer() {
  if (!source_.Valide() || !html_.Valide()) {
    return plateforme::Former(_("cannot create a mutex: %s"), {RaisonNoyau(GetLastError())});
  }
  HANDLE faits[3];
  int crees = 0;
  DWORD erreur = ERROR_SUCCESS;
  for (Etape& etape : etapes_) {
    faits[crees] = fils_.CreerSuspendu(Boucler, &etape);
    if (faits[crees] == nullptr) {
      erreur = GetLastError();
      break;
    }
    ++crees;
  }
  // Before any of them runs, so that none starts on another's processor.
  // A refusal names no thread of ours; it would leave them where the layer
  // put them, together on its common processor.
  if (crees == 3) PlacerFilsEnsemble(faits, 3);
  for (int i = 0; i < crees; ++i) {
    if (erreur == ERROR_SUCCESS && !fils_.Reprendre(faits[i])) erreur = GetLastError();
    if (erreur == ERROR_SUCCESS) {
      poignees_[nombre_++] = faits[i];
    } else {
      // One made and never resumed never runs: closing it is enough.
      fils_.Fermer(faits[i]);
    }
  }
  if (erreur == ERROR_SUCCESS) return std::string();
  Arreter();
  return plateforme::Former(_("cannot create a thread: %s"), {RaisonNoyau(erreur)});
}

DWORD WINAPI PipelinePermanent::Boucler(LPVOID parametre) {
  Etape& etape = *static_cast<Etape*>(parametre);
  PipelinePermanent& pipeline = *etape.pipeline;
  uint64_t vue = 0;
  for (;;) {
    LPVOID record;
    {
      std::unique_lock<std::mutex> verrou(pipeline.mutex_);
      pipeline.change_.wait(verrou, [&] { return pipeline.fin_ || pipeline.generation_ != vue; });
      if (pipeline.fin_) return 0;
      vue = pipeline.generation_;
      record = etape.parametre;
    }
    etape.routine(record);
    bool derniere;
    {
      std::lock_guard<std::mutex> verrou(pipeline.mutex_);
      derniere = ++pipeline.finies_ == pipeline.nombre_;
    }
    // Only the worker waits for the stages, and only for the last one.
    if (derniere) pipeline.finies_change_.notify_one();
  }
}

void PipelinePermanent::Executer(ParametresFil& lecture, ParametresFil& ecriture,
                                 ParametresTraitement& traitement) {
  // One per file, as the one-file program has one per run: once set off it
  // stays so, and it must outlive the reader's stage.
  Interruption interruption;
  lecture.interruption = &interruption;
  {
    std::lock_guard<std::mutex> verrou(mutex_);
    etapes_[0].parametre = &lecture;
    etapes_[1].parametre = &ecriture;
    etapes_[2].parametre = &traitement;
    finies_ = 0;
    ++generation_;
  }
  change_.notify_all();
  std::unique_lock<std::mutex> verrou(mutex_);
  finies_change_.wait(verrou, [&] { return finies_ == nombre_; });
  verrou.unlock();
  lecture.interruption = nullptr;
  // What a stage that stopped early left behind belongs to no file.
  source_.Emporter();
  html_.Emporter();
}
