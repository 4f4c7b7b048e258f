/*
 * Obtains the validator and then the translator from their static creation functions, and releases
 * them in reverse order.
 */
#include "ComposantsDirects.h"

#include <stdexcept>

#include "server/TraductionAsciiHtml.h"
#include "server/ValidationMotsCles.h"

ComposantsDirects::ComposantsDirects() {
  if (FAILED(ValidationMotsCles::CreerInstance(nullptr, IID_IValidationMotsCles,
                                               reinterpret_cast<void**>(&validateur_)))) {
    throw std::runtime_error("cannot make the keyword validator");
  }
  if (FAILED(TraductionAsciiHtml::CreerInstance(nullptr, IID_ITraductionAsciiHtml,
                                                reinterpret_cast<void**>(&traducteur_)))) {
    // The destructor does not run when a constructor throws, so the validator already obtained
    // must be released here.
    validateur_->Release();
    throw std::runtime_error("cannot make the character translator");
  }
}

ComposantsDirects::~ComposantsDirects() {
  traducteur_->Release();
  validateur_->Release();
}
