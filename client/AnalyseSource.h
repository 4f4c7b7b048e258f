// What the tree mode must know of a source before it converts it: how many
// lines the page will show, and where each header name of an #include is in
// the text the pipeline reads, so that the processing thread's tokens can be
// matched with it, whichever cuts them (the highlighter or, under --syntaxe,
// the lexer).
//
// Free functions; each call works on its own descriptor and results.
#ifndef CLIENT_ANALYSE_SOURCE_H_
#define CLIENT_ANALYSE_SOURCE_H_

#include <cstdint>
#include <string>
#include <vector>

// One header name of an #include, #include_next or #import.
struct Inclusion {
  // Where its opening delimiter is in the source's text, counted as the
  // processing thread counts the bytes it cuts (AnalyserSource), and its
  // length, delimiters included.
  uint64_t debut = 0;
  uint32_t longueur = 0;
  bool chevrons = false;  // <x>; else "x"
  bool suivante = false;  // #include_next
  std::string nom;        // between the delimiters

  bool operator==(const Inclusion&) const = default;
};

struct AnalyseSource {
  uint64_t lignes = 0;                // as the reader appends them
  std::vector<Inclusion> inclusions;  // in the order of the text
};

// Reads the file open as descripteur (which it takes and closes) in text
// mode, as the reader does: CR LF as LF, nothing after a byte 0x1A, a line
// feed after a last line that has none; with utf8, a byte-order mark at the
// very start is skipped, as the processing thread drops it, and positions
// count from after it. The header names are the lexer's (AnalyseurCpp:
// those of #include, #include_next and #import lines, outside comments and
// literals), so that --syntaxe cuts each one as one piece at the very place
// found here; an empty one (<>) is left out. Returns 0 with *analyse
// filled, or the errno value of the failure. Holds a block of the file and
// the text a piece still waits for, never more than the pipeline's limit
// (ParametresFil::kLimiteTampon) beyond a block, whatever the file. Throws
// std::bad_alloc when memory runs out.
int AnalyserSource(int descripteur, bool utf8, AnalyseSource* analyse);

#endif  // CLIENT_ANALYSE_SOURCE_H_
