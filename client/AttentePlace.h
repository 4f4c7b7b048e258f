// Back-pressure between two stages of the pipeline: the thread that fills a
// buffer waits, before an append, while the buffer holds more than its
// record's limit, polling with Sleep(0) as every loop of the pipeline does.
// So the reader cannot run a whole file ahead of the processing thread, nor
// the processing thread a whole page ahead of a writer that a slow file or
// pipe holds up.
//
// Called by the filler of fil.tampon only; fil is shared as ParametresFil
// says.
#ifndef CLIENT_ATTENTE_PLACE_H_
#define CLIENT_ATTENTE_PLACE_H_

#include "client/ParametresFil.h"
#include "client/TamponPartage.h"

// Out of line: a wait is rare, the check before it is made once per token.
bool AttendreDrainage(const ParametresFil& fil);

// Returns true once fil.tampon holds at most fil.limite bytes, at once in
// most calls; false when it was over and the draining thread has stopped
// for good (fil.abandonne): no room will ever be made, and the caller
// should append no more.
inline bool AttendrePlace(const ParametresFil& fil) {
  return fil.tampon->Taille() <= fil.limite || AttendreDrainage(fil);
}

#endif  // CLIENT_ATTENTE_PLACE_H_
