// The switches that turn the kernel layer's fast paths off.
//
// Each fast path (the restartable sequence of mot_proprietaire.h, the
// uneven barriers of barriere.h, the placement of threads on one processor
// in fil.cc, the Sleep(0) policy of cession.h) rests on a bet about the
// system or the callers; a user for whom one is lost (programs bound to the
// processor that the pipeline shares, a system that misbehaves) can leave
// it, and the suite runs once with them all off. The sound path left in its
// place is the plain one: a compare-and-swap, full fences on both sides,
// threads wherever the system puts them, a yield on every Sleep(0).
//
// They come from the environment variable PLATEFORME_SANS (kVariable), read
// once per process, the first time one is asked for: a list of the paths to
// leave, separated by commas or spaces, among "sequence", "barriere",
// "placement", "cession", "membarrier" (the layer then behaves as where the
// system lacks membarrier(2), which takes the sequence and the uneven
// barriers with it) and "tout" for all of them. Unknown words are ignored,
// so that a newer word set for a newer program does not stop an older one.
//
// Functions only; thread-safe.
#ifndef PLATEFORME_NOYAU_REGLAGES_H_
#define PLATEFORME_NOYAU_REGLAGES_H_

#include <string_view>

namespace plateforme::noyau {

inline constexpr char kVariable[] = "PLATEFORME_SANS";

// Which fast paths the process may take; all of them by default.
struct Reglages {
  bool sequence = true;
  bool barriere = true;
  bool membarrier = true;
  bool placement = true;
  bool cession = true;
};

// The switches that a value of PLATEFORME_SANS sets; null as unset.
// Inline, so that the tests, which see none of the layer's own symbols,
// read a value as the layer does.
inline Reglages LireReglages(const char* valeur) {
  Reglages reglages;
  if (valeur == nullptr) return reglages;
  std::string_view reste(valeur);
  while (!reste.empty()) {
    const size_t fin = reste.find_first_of(", ");
    const std::string_view mot = reste.substr(0, fin);
    reste = fin == std::string_view::npos ? std::string_view() : reste.substr(fin + 1);
    const bool tout = mot == "tout";
    if (tout || mot == "sequence") reglages.sequence = false;
    if (tout || mot == "barriere") reglages.barriere = false;
    if (tout || mot == "membarrier") reglages.membarrier = false;
    if (tout || mot == "placement") reglages.placement = false;
    if (tout || mot == "cession") reglages.cession = false;
  }
  return reglages;
}

// The process's switches, read from its environment on the first call.
const Reglages& ReglagesProcessus();

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_REGLAGES_H_
