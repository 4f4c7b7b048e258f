// The source as the reader takes its bytes: a channel of the text stream
// whose reads end, with ECANCELED, once nobody drains what the reader
// reads (the record's abandonne), including a read that waits for a pipe
// or a terminal that may never give another byte.
//
// Made and used by the reader's thread alone; the record is shared as
// ParametresFil says.
#ifndef CLIENT_CANAL_SOURCE_H_
#define CLIENT_CANAL_SOURCE_H_

#include <memory>

#include "client/ParametresFil.h"
#include "plateforme/flux_texte.h"

// Takes the file the record holds open (fil.ouvert), or else opens
// fil.chemin (a named pipe, which the entry point only looked at): without
// waiting for the pipe's writer, since that wait moves into the reads,
// where fil.interruption can end it. Returns 0 with *canal set, or the
// errno value of the failure (a directory is refused as EISDIR). Each read
// of the channel first gives ECANCELED if fil.abandonne is set; a source
// that is no regular file (nor a block device, whose reads always end) is
// read only once poll(2) says it has bytes or ended, or that
// fil.interruption was set off, which gives ECANCELED too. Throws
// std::bad_alloc, with the file closed, when memory runs out.
int OuvrirCanalSource(ParametresFil& fil, std::unique_ptr<plateforme::CanalOctets>* canal);

#endif  // CLIENT_CANAL_SOURCE_H_
