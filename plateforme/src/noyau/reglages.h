// The switches that turn the kernel layer's bets off.
//
// Two of the layer's choices rest on a bet about the callers: the placement
// of a pipeline's threads on one processor (placement.h), which loses where
// other programs bound to that processor keep it busy, and the Sleep(0)
// policy (cession.h), which bets that a thread calling Sleep(0) polls. A
// user for whom one is lost can leave it, and the suite runs once with both
// off. What is left in their place is the plain behaviour: threads wherever
// the system puts them, a yield on every Sleep(0).
//
// They come from the environment variable PLATEFORME_SANS (kVariable), read
// once per process, as the library loads: a list of the choices to leave,
// separated by commas or spaces, among "placement" and "cession", and
// "tout" for both. Unknown words are ignored, so that a word an older or
// newer program knows stops nobody.
//
// Functions only; thread-safe.
#ifndef PLATEFORME_NOYAU_REGLAGES_H_
#define PLATEFORME_NOYAU_REGLAGES_H_

#include <string_view>

namespace plateforme::noyau {

inline constexpr char kVariable[] = "PLATEFORME_SANS";

// Which choices the process makes; both by default.
struct Reglages {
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
    if (tout || mot == "placement") reglages.placement = false;
    if (tout || mot == "cession") reglages.cession = false;
  }
  return reglages;
}

// The process's switches, read from its environment on the first call.
const Reglages& ReglagesProcessus();

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_REGLAGES_H_
