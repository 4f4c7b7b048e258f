// What the tree mode must know of a source before it converts it: how many
// lines the page will show, and where each header name of an #include is in
// the text the pipeline reads, so that the processing thread's tokens can be
// matched with it.
//
// Free functions; each call works on its own descriptor and results.
#ifndef CLIENT_ANALYSE_SOURCE_H_
#define CLIENT_ANALYSE_SOURCE_H_

#include <cstdint>
#include <string>
#include <vector>

// One header name of an #include or #include_next.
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
// mode, as the reader does: CR LF as LF, nothing after a byte 0x1A; with
// utf8, a byte-order mark at the very start is skipped, as the processing
// thread drops it, and positions count from after it. Returns 0 with
// *analyse filled, or the errno value of the failure. Only the first 4 KiB
// of each line are looked at, so its memory is bounded whatever the line.
// Throws std::bad_alloc when memory runs out.
int AnalyserSource(int descripteur, bool utf8, AnalyseSource* analyse);

#endif  // CLIENT_ANALYSE_SOURCE_H_
