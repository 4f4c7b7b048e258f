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
// most calls; false once the draining thread has stopped for good
// (fil.abandonne), whether or not there is room: nothing appended would be
// read, and the caller should append no more and end.
inline bool AttendrePlace(const ParametresFil& fil) {
  if (fil.abandonne.load(std::memory_order_acquire)) return false;
  return fil.tampon->Taille() <= fil.limite || AttendreDrainage(fil);
}

#endif  // CLIENT_ATTENTE_PLACE_H_
