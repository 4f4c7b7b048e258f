// The converter's entry point, apart from main(): checks the command line
// and the two paths, builds the buffers and records, runs the three pipeline
// threads, reports the first failure, and puts the page in place only when
// nothing failed.
#ifndef CLIENT_PROGRAMME_H_
#define CLIENT_PROGRAMME_H_

#include <ostream>

#include "client/ServicesFils.h"

// Converts argv[1] into the page argv[2]. Returns 0 when the page was fully
// written (and, for a regular file, renamed into place); -1 after the usage
// text (wrong argument count); 1 after one "quelvar: " line on erreurs
// naming the file or component and the reason, with a page that is a
// regular file left as it was.
// Never returns while a thread it started may still run.
// REQUIRES: argv holds argc strings; fils outlives the call.
int ExecuterQuelvar(int argc, char** argv, ServicesFils& fils, std::ostream& erreurs);

#endif  // CLIENT_PROGRAMME_H_
