// The processing thread, middle stage of the pipeline: the only thread of
// the client in the component runtime. It drains the source buffer, cuts
// the text into tokens and feeds their HTML to the HTML buffer.
#ifndef CLIENT_FIL_TRAITEMENT_H_
#define CLIENT_FIL_TRAITEMENT_H_

#include "client/ParametresTraitement.h"
#include "shared/contrat.h"

// Thread routine. parametre is the ParametresTraitement. Enters the runtime
// in the multithreaded apartment, obtains the validator (of C++23's
// keywords when traitement.rendu.syntaxe is set) and the byte translator,
// or the translator of characters when traitement.utf8 is set (the default
// mode never needs the second server), and runs Traiter. Returns 0 when the whole text was
// rendered, -1 when a component could not be obtained, the runtime could not be entered or an
// exception ended the conversion (the reason is then in echec), or when the writer stopped draining
// first (the reason is in sortie->echec). On every way out sortie->termine is set, so the writer
// ends, and then entree->abandonne, so the reader does not wait for room forever.
// The components come from traitement.composants when it is set.
DWORD WINAPI FilTraitement(LPVOID parametre);

// The streaming and drain loops: until entree->termine is seen, one token
// per pass, with one Emporter first unless the pending text is over
// entree->limite; then the rest of the text, token by token. The tokens are
// ExtraireJeton's, or, for the options of traitement.rendu, Rendu's. Before each
// append, waits while the HTML buffer holds more than sortie->limite, and
// lets traitement.decoration, when set, see the token first.
// Returns true when the whole text was rendered, false when the writer
// stopped draining (sortie->abandonne) while the HTML buffer was over its
// limit. Sets no flag. Throws std::bad_alloc when memory runs out.
// REQUIRES: both components are valid for the whole call.
bool Traiter(ParametresTraitement& traitement, IValidationMotsCles* validateur,
             ITraductionAsciiHtml* traducteur);

// Traiter for a UTF-8 source: the same loops, each token through the
// translator of characters, and a byte-order mark at the very start of the
// text dropped before the first token.
// REQUIRES: both components are valid for the whole call.
bool Traiter(ParametresTraitement& traitement, IValidationMotsCles* validateur,
             ITraductionUnicodeHtml* traducteur);

#endif  // CLIENT_FIL_TRAITEMENT_H_
