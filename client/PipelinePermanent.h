// One pipeline of the tree mode: the one-file program's three threads,
// made once and kept for the whole run, each running its stage's routine
// (FilLecture, FilEcriture, FilTraitement) once per file on that file's
// records, with the two buffers emptied and used again from one file to the
// next.
//
// Made once rather than per file because a process of many pipelines pays
// for each thread it makes and ends (the stack given back, the kernel
// layer's tables) on every processor the process runs on, and for each new
// mutex the first time another processor takes it: per file, that cost more
// than the conversion (docs/PERFORMANCE.md).
//
// The three threads are placed together on one processor, the least used
// of the process's when they start (PlacerFilsEnsemble), so that their
// hand-overs stay in one cache and different pipelines run side by side.
//
// Owned by one worker of the tree, which alone calls Executer; the three
// threads wait for the worker's next file on a condition of their own.
#ifndef CLIENT_PIPELINE_PERMANENT_H_
#define CLIENT_PIPELINE_PERMANENT_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "client/ParametresFil.h"
#include "client/ParametresTraitement.h"
#include "client/ServicesFils.h"
#include "client/TamponPartage.h"

class PipelinePermanent {
 public:
  // REQUIRES: fils outlives the object.
  explicit PipelinePermanent(ServicesFils& fils);
  // Ends the three threads and waits for them.
  ~PipelinePermanent();
  PipelinePermanent(const PipelinePermanent&) = delete;
  PipelinePermanent& operator=(const PipelinePermanent&) = delete;

  // Makes the buffers and the threads, placed together before any runs.
  // Returns an empty string, or why not (the threads made are ended again).
  std::string Demarrer();

  // The buffers that the records of Executer must use.
  TamponPartage& Source() { return source_; }
  TamponPartage& Html() { return html_; }

  // Runs the three stages on the records, as the one-file program does, and
  // returns once all three routines have returned, with both buffers empty.
  // The first failure of a stage ends the file's run as it ends the one-file
  // program's: the stage that stops draining sets its record's abandonne,
  // and the reader, whose record gets an Interruption of its own for the
  // call, stops reading, even where it waits for its source's bytes.
  // REQUIRES: Demarrer succeeded; the records use Source() and Html(), and
  // are fresh (no flag set).
  void Executer(ParametresFil& lecture, ParametresFil& ecriture, ParametresTraitement& traitement);

 private:
  struct Etape {
    PipelinePermanent* pipeline;
    LPTHREAD_START_ROUTINE routine;
    LPVOID parametre = nullptr;  // this file's record, under mutex_
  };
  static DWORD WINAPI Boucler(LPVOID parametre);
  void Arreter();

  ServicesFils& fils_;
  TamponPartage source_;
  TamponPartage html_;
  Etape etapes_[3];
  HANDLE poignees_[3] = {nullptr, nullptr, nullptr};
  int nombre_ = 0;  // threads running, the first of poignees_
  std::mutex mutex_;
  std::condition_variable change_;         // the threads: a new file, or their end
  std::condition_variable finies_change_;  // the worker: the last stage is done
  uint64_t generation_ = 0;                // the file being run; under mutex_
  int finies_ = 0;                         // stages done with it; under mutex_
  bool fin_ = false;                       // the threads must end; under mutex_
};

#endif  // CLIENT_PIPELINE_PERMANENT_H_
