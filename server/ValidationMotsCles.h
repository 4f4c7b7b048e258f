// The keyword validator as a component: its object, answering IID_IUnknown
// and IID_IValidationMotsCles, and its class factory.
#ifndef SERVER_VALIDATION_MOTS_CLES_H_
#define SERVER_VALIDATION_MOTS_CLES_H_

#include "server/FabriqueComposant.h"
#include "server/MoteurValidationMotsCles.h"
#include "server/ObjetComposant.h"

using ValidationMotsCles = ObjetComposant<MoteurValidationMotsCles>;
using FabriqueValidationMotsCles = FabriqueComposant<ValidationMotsCles>;

#endif  // SERVER_VALIDATION_MOTS_CLES_H_
