// The skeleton of a page of today (--html5), around the body the processing
// thread makes: the HTML5 document type, the UTF-8 charset (the page stays
// pure ASCII all the same: every other character is a reference), the title,
// and one style sheet that gives each class of BalisageClasses() its
// colour, light or dark as the reader's system prefers, each at a contrast
// of at least 4.5:1 against its background (links too, for pages that link
// their header names); then the foot.
//
// Functions of the writer's thread; no state.
#ifndef CLIENT_PAGE_HTML5_H_
#define CLIENT_PAGE_HTML5_H_

#include <ostream>
#include <string>

// Writes the head, up to the body's opening "<pre>" and its line feed, then
// flushes flux. The title is chemin as given, its bytes decoded as UTF-8
// where they are well formed and as Windows-1252 elsewhere, written in
// ASCII (TitreHtml5).
void EcrireTeteHtml5(std::ostream& flux, const std::string& chemin);

// Writes the foot, from the body's "</pre>", then flushes flux.
void EcrirePiedHtml5(std::ostream& flux);

// chemin as a page of today's title shows it, in ASCII: '&', '<', '>' and
// '"' as entities, each other character outside printable ASCII as a
// numeric reference, a control character as its symbol of the Control
// Pictures block and a character no page may hold as U+FFFD.
std::string TitreHtml5(const std::string& chemin);

#endif  // CLIENT_PAGE_HTML5_H_
