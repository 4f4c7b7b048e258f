// Everything the platform layer offers, for callers that want it all.
#ifndef PLATEFORME_PLATEFORME_H_
#define PLATEFORME_PLATEFORME_H_

#include "plateforme/com.h"
#include "plateforme/erreurs.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"
#include "plateforme/types.h"

#endif  // PLATEFORME_PLATEFORME_H_
