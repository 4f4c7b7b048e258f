// The processing thread's view of the pipeline: the reader's record (source
// buffer) and the writer's record (HTML buffer), and its own failure.
//
// Owned by the entry point; echec is written only by the processing thread
// and read by the entry point after every thread has ended.
#ifndef CLIENT_PARAMETRES_TRAITEMENT_H_
#define CLIENT_PARAMETRES_TRAITEMENT_H_

#include <string>

#include "client/CrochetsTraitement.h"
#include "client/OptionsRendu.h"
#include "client/ParametresFil.h"

struct ParametresTraitement {
  // REQUIRES: both records outlive this one.
  ParametresTraitement(ParametresFil* entree, ParametresFil* sortie)
      : entree(entree), sortie(sortie) {
    echec.reserve(ParametresFil::kReserveEchec + 4 * entree->chemin.size());
  }
  ParametresTraitement(const ParametresTraitement&) = delete;
  ParametresTraitement& operator=(const ParametresTraitement&) = delete;

  ParametresFil* entree;  // not owned
  ParametresFil* sortie;  // not owned
  // The source is rendered as UTF-8 (quelvar --utf8); set before the
  // threads start.
  bool utf8 = false;
  // What the body holds beyond the default page's; set before the threads
  // start.
  OptionsRendu rendu;
  // Where the components come from (null: CoCreateInstance), and what sees
  // each token (null: nothing); set before the threads start, not owned.
  SourceComposants* composants = nullptr;
  DecorationJetons* decoration = nullptr;
  // Why the conversion failed (a component, the runtime, memory), without
  // the program prefix; empty when nothing failed.
  std::string echec;
  // echec is about the components or the runtime, which every conversion
  // of the process would meet alike.
  bool echec_commun = false;
};

#endif  // CLIENT_PARAMETRES_TRAITEMENT_H_
