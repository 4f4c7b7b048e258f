// The two component objects of the server, made by their own creation
// functions rather than through the component runtime: no registry, no
// module load. Their methods are the very code the runtime would hand out,
// so what is measured through them is the converter's floor.
//
// Owns one reference on each object and releases both when it ends. Used on
// one thread; not copied.
#ifndef BENCH_CONVERTISSEUR_COMPOSANTS_DIRECTS_H_
#define BENCH_CONVERTISSEUR_COMPOSANTS_DIRECTS_H_

#include "shared/contrat.h"

class ComposantsDirects {
 public:
  // Throws std::runtime_error when either object cannot be made.
  ComposantsDirects();
  ~ComposantsDirects();
  ComposantsDirects(const ComposantsDirects&) = delete;
  ComposantsDirects& operator=(const ComposantsDirects&) = delete;

  IValidationMotsCles* Validateur() const { return validateur_; }
  ITraductionAsciiHtml* Traducteur() const { return traducteur_; }

 private:
  IValidationMotsCles* validateur_ = nullptr;
  ITraductionAsciiHtml* traducteur_ = nullptr;
};

#endif  // BENCH_CONVERTISSEUR_COMPOSANTS_DIRECTS_H_
