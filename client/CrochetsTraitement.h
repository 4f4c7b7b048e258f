// What a caller of the pipeline may hand the processing thread beyond the
// one-file program's needs, through its record (ParametresTraitement): where
// its components come from, and mark-up to add around tokens. The tree mode
// uses both; the one-file program neither.
#ifndef CLIENT_CROCHETS_TRAITEMENT_H_
#define CLIENT_CROCHETS_TRAITEMENT_H_

#include <cstdint>
#include <string>

#include "shared/contrat.h"

// Makes components for processing threads in place of CoCreateInstance, so
// that many pipelines of one process read the registry and load each server
// once. Shared by every processing thread of the process: Creer is safe
// from any number of threads at once.
class SourceComposants {
 public:
  virtual ~SourceComposants() = default;
  // As CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
  // inconnu). REQUIRES: the calling thread is in the multithreaded
  // apartment.
  virtual HRESULT Creer(const CLSID& clsid, IUnknown** inconnu) = 0;
};

// Sees each token's HTML before it reaches the HTML buffer, with the place
// of the token's bytes in the text the processing thread cut (counted from
// its first byte, after a byte-order mark it dropped), and may add to it.
// Used by one processing thread at a time.
class DecorationJetons {
 public:
  virtual ~DecorationJetons() = default;
  // Called once per token, in the order of the text; [debut, fin) is empty
  // only for the empty token of an empty pending text.
  virtual void Decorer(uint64_t debut, uint64_t fin, std::string& html) = 0;
};

#endif  // CLIENT_CROCHETS_TRAITEMENT_H_
