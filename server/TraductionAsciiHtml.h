// The character translator as a component: its object, answering
// IID_IUnknown and IID_ITraductionAsciiHtml, and its class factory.
#ifndef SERVER_TRADUCTION_ASCII_HTML_H_
#define SERVER_TRADUCTION_ASCII_HTML_H_

#include "server/FabriqueComposant.h"
#include "server/MoteurTraductionAsciiHtml.h"
#include "server/ObjetComposant.h"

using TraductionAsciiHtml = ObjetComposant<MoteurTraductionAsciiHtml>;
using FabriqueTraductionAsciiHtml = FabriqueComposant<TraductionAsciiHtml>;

#endif  // SERVER_TRADUCTION_ASCII_HTML_H_
