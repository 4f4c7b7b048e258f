// The writer, last stage of the pipeline: writes the page head, copies what
// reaches the HTML buffer until the record is marked finished, then the foot.
#ifndef CLIENT_FIL_ECRITURE_H_
#define CLIENT_FIL_ECRITURE_H_

#include <ostream>

#include "client/ParametresFil.h"
#include "plateforme/types.h"

// Thread routine. parametre is the writer's ParametresFil. Writes the page
// with EcrirePage, in text mode (every LF stored as CR LF), to the file the
// record holds open (the temporary page), or else to chemin opened as it is
// (OuvrirPageDirecte). Always returns 0; the reason of a failure (open,
// write, memory) is left in echec, and page_fermee set when the write
// failed with EPIPE. Stops at the first failure, without waiting for
// termine, and sets abandonne on every way out, so that the stages before
// it stop too.
DWORD WINAPI FilEcriture(LPVOID parametre);

// Writes the head (its title fil.chemin with each '<' as "&lt;" and each
// '&' as "&amp;"; a page of today's with fil.html5, client/PageHtml5.h),
// the body drained from fil.tampon until fil.termine and a last drain, then
// the foot, to flux. Returns as soon as flux has failed (a write, or a
// stream that is not open), with the rest of the page not written. Throws
// std::bad_alloc when memory runs out.
void EcrirePage(std::ostream& flux, ParametresFil& fil);

#endif  // CLIENT_FIL_ECRITURE_H_
