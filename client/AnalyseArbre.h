// Which files of the tree get a page, and what each page links to: every C
// and C++ file by its extension, and every file without an extension that
// an include of such a page reaches, to the last one reached. Each is read
// for its lines and include names (AnalyserSource), unless the manifest
// holds them for that very file; the reading is shared out over the run's
// threads.
#ifndef CLIENT_ANALYSE_ARBRE_H_
#define CLIENT_ANALYSE_ARBRE_H_

#include "client/ContexteArbre.h"
#include "client/ResolutionInclusions.h"

// Fills contexte.travaux (by folder, then by name) and contexte.travail.
// A file that cannot be read is told (contexte.Echouer) and marked
// illisible: it gets no page this run and no link leads to it.
// Throws std::bad_alloc.
void AnalyserArbre(ContexteArbre& contexte, const ResolutionInclusions& resolution);

#endif  // CLIENT_ANALYSE_ARBRE_H_
