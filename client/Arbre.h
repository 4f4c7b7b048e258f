// The tree mode: "quelvar [page options] [-j N] [-I DIR]... --arbre
// SOURCE_DIR PAGE_DIR" makes a page for every C and C++ file under
// SOURCE_DIR, and for every file without an extension that their includes
// reach, at PAGE_DIR/<its path>.html, each the page the one-file program
// gives that file but for the links of its include names to the pages of
// the files they include; and PAGE_DIR/index.html, which lists them. A
// manifest in PAGE_DIR lets the next run convert only what changed.
//
// One process, many pipelines: the registry is read and the servers loaded
// once, and up to -j N conversions run at once, each the one-file program's
// three threads.
#ifndef CLIENT_ARBRE_H_
#define CLIENT_ARBRE_H_

#include <ostream>

#include "client/LigneArbre.h"
#include "client/ServicesFils.h"

// Runs the tree mode for ligne. Returns 0 when every page and the index are
// in place; 1 after one "quelvar: " line on erreurs per failure (a file that
// cannot be read or whose page cannot be written, the others converted all
// the same), or one for a failure that every file would meet (a component,
// the runtime, one of the two directories), which ends the run. On a
// terminal, a progress line and a summary; with hints (sources that look
// like UTF-8, texts that a byte 0x1A ended before their file) counted and
// named in one line each. REQUIRES: fils outlives the
// call; no other thread of the process runs yet (the signal guard).
int ExecuterArbre(const LigneArbre& ligne, ServicesFils& fils, std::ostream& erreurs);

#endif  // CLIENT_ARBRE_H_
