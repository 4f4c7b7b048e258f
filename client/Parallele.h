// Runs a loop over n items on several threads, each taking the next run of
// consecutive items (so that one thread gets the files of one directory
// together). For the tree mode's steps that read many files; the items
// must be independent.
#ifndef CLIENT_PARALLELE_H_
#define CLIENT_PARALLELE_H_

#include <cstddef>
#include <functional>

// Calls travail(debut, fin, tache) for runs [debut, fin) that together cover
// [0, n) once each, on up to taches threads (tache from 0), and returns once
// every call has returned. A thread that cannot be made leaves its share to
// the others; with none, the calling thread does it all. travail must not
// throw.
void EnParallele(size_t n, int taches,
                 const std::function<void(size_t debut, size_t fin, int tache)>& travail);

#endif  // CLIENT_PARALLELE_H_
