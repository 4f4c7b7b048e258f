// Stand-ins for the server's two components that compute next to nothing,
// so that the bare algorithm can be timed without what the real ones do:
// the translator copies its byte as it is, the validator says no to every
// word. They are still reached through the interfaces, so every call the
// highlighter makes is still made.
//
// Not reference counted (the tests' NonCompte): they live as long as their
// owner, on the stack or in static storage. Stateless, so any number of
// threads may use one.
#ifndef BENCH_CONVERTISSEUR_COMPOSANTS_NULS_H_
#define BENCH_CONVERTISSEUR_COMPOSANTS_NULS_H_

#include "shared/contrat.h"
#include "support/InconnuFactice.h"

class ValidateurNul : public essai::NonCompte<IValidationMotsCles> {
 public:
  // Sets *trouve to 0.
  HRESULT STDMETHODCALLTYPE EstMotCle(const char* mot, BYTE* trouve) override;
};

class TraducteurNul : public essai::NonCompte<ITraductionAsciiHtml> {
 public:
  // The byte itself, longueur 1, whatever its value.
  HRESULT STDMETHODCALLTYPE Traduire(BYTE octet, TexteHtml* texte) override;
};

#endif  // BENCH_CONVERTISSEUR_COMPOSANTS_NULS_H_
