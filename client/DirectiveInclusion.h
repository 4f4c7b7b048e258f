// Where the header name of an #include or #include_next line stands, so that
// the tree mode can make it a link to the included file's page.
//
// The highlighter cuts a header name into several tokens ('<', "vector",
// '>'), so the tree finds it here, on whole lines of the text the pipeline
// reads; a lexer that gives the header name as one token can replace this
// piece. A pure function: thread-safe.
#ifndef CLIENT_DIRECTIVE_INCLUSION_H_
#define CLIENT_DIRECTIVE_INCLUSION_H_

#include <cstddef>
#include <string_view>

struct NomEntete {
  // Where the opening delimiter is in the line, and the length of the name
  // with both delimiters ("x.h" or <vector>).
  size_t debut = 0;
  size_t longueur = 0;
  bool chevrons = false;  // <x>; else "x"
  bool suivante = false;  // #include_next
  // Between the delimiters, never empty; points into the line.
  std::string_view nom;
};

// Whether ligne (one line, without its line feed) is a directive #include
// or #include_next followed by a header name on that line: blanks allowed
// before and after the '#' and before the name. Sets *entete when it is.
// A name made by a macro, or one whose closing delimiter is missing, is none.
bool TrouverNomEntete(std::string_view ligne, NomEntete* entete);

#endif  // CLIENT_DIRECTIVE_INCLUSION_H_
