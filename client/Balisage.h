// The mark-up of the page's body for each kind of piece of the lexer and
// for the line numbers, in the two styles a page can have: the colours of
// the default page (<font color=...>, its blue and orange kept for
// directives and keywords) and the classes of a page of today (<span
// class=...>, coloured by the page's style sheet, client/PageHtml5.h).
//
// Constant data; safe from any thread.
#ifndef CLIENT_BALISAGE_H_
#define CLIENT_BALISAGE_H_

#include <string>
#include <string_view>

#include "client/AnalyseLexicale.h"
#include "client/Surligneur.h"

struct Balisage {
  // What opens a piece of each kind (index: Nature); empty for the kinds
  // left unmarked (white space, other, a name that is no keyword).
  std::string_view ouverture[kNombreNatures];
  // What opens a name the validator says is a keyword.
  std::string_view mot_cle;
  // What closes any of them.
  std::string_view fermeture;
  // A line number's element: numero_debut, the number, numero_milieu, the
  // number's text, numero_fin. Its id is "L" and the number.
  std::string_view numero_debut;
  std::string_view numero_milieu;
  std::string_view numero_fin;
};

// The colours of the default page, its directives' and keywords' those of
// kMarquesPolices.
const Balisage& BalisagePolices();
// The classes of a page of today, its directives' and keywords' those of
// kMarquesClasses; PageHtml5.h's style sheet names them.
const Balisage& BalisageClasses();

// Writes into html, in place, what a page of today cannot hold as it is:
// a control character (below 0x20 but the tab, line feed, form feed and
// carriage return, and 0x7F) becomes the reference to its symbol of the
// Control Pictures block (U+2400 to U+241F, U+2421), and, with references
// (the translator of characters writes numeric references, the byte
// translator never does), a numeric reference to a C1 control (128 to 159)
// or to a noncharacter becomes one to U+FFFD; the text is otherwise
// unchanged.
void AssainirHtml5(std::string& html, bool references);

// The index of the first byte of source at or after debut whose rendering
// AssainirHtml5 may change (a control character but the four above, 0x7F,
// and with references any byte from 0x80), or source.size(): the HTML of
// source[debut, that index) needs no look. REQUIRES: debut <= source.size().
size_t FinDuTexteSain(std::string_view source, size_t debut, bool references);

#endif  // CLIENT_BALISAGE_H_
