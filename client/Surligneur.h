// The token highlighter: cuts one token off the front of the pending source
// text and renders it as HTML, through the two components only. It keeps no
// state between calls, so comments and literals are not recognised.
//
// Free functions working with any objects implementing the interfaces;
// they add and release no references (the caller owns both objects for the
// whole call). Run on one thread at a time per pending text.
#ifndef CLIENT_SURLIGNEUR_H_
#define CLIENT_SURLIGNEUR_H_

#include <string>
#include <string_view>

#include "client/TexteEnAttente.h"
#include "shared/contrat.h"

// The colour mark-up that opens a directive and a keyword, and the one that
// closes either.
struct MarquesCouleur {
  std::string_view directive;
  std::string_view mot_cle;
  std::string_view fin;
};

// The page's own: a directive in blue, a keyword in orange.
inline constexpr MarquesCouleur kMarquesPolices = {"<font color=Blue>", "<font color=#ff6633>",
                                                   "</font>"};
// A page of today's (--html5): the classes its style sheet colours.
inline constexpr MarquesCouleur kMarquesClasses = {"<span class=\"directive\">",
                                                   "<span class=\"motcle\">", "</span>"};

// Cuts one token (a directive, a word, a white-space run or a punctuation run)
// off the front of attente and returns its HTML: white space copied as it
// is, every other byte through Traduire, directives and words through
// Colorer. A non-empty attente always loses at least its first byte; an
// empty one stays empty and yields Colorer("").
// REQUIRES: validateur and traducteur are valid.
std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionAsciiHtml* traducteur);

// ExtraireJeton for a UTF-8 source: the same tokens (bytes from 0x80 are
// word bytes), each character of a token (client/DecodageUtf8.h, decoded
// from that token's bytes alone) through Traduire.
// REQUIRES: validateur and traducteur are valid.
std::string ExtraireJeton(TexteEnAttente& attente, IValidationMotsCles* validateur,
                          ITraductionUnicodeHtml* traducteur);

// ExtraireJeton with kMarquesClasses in place of the page's own colours.
// REQUIRES: validateur and traducteur are valid.
std::string ExtraireJetonAuxClasses(TexteEnAttente& attente, IValidationMotsCles* validateur,
                                    ITraductionAsciiHtml* traducteur);
std::string ExtraireJetonAuxClasses(TexteEnAttente& attente, IValidationMotsCles* validateur,
                                    ITraductionUnicodeHtml* traducteur);

// jeton wrapped in the directive colour when it starts with '#', else in the
// keyword colour when the validator says the text before its first NUL is a
// keyword, else jeton unchanged.
// REQUIRES: validateur is valid.
std::string Colorer(const std::string& jeton, IValidationMotsCles* validateur);

#endif  // CLIENT_SURLIGNEUR_H_
