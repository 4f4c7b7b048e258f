// The include links of one page: each header name whose file has a page of
// its own becomes a link to it, "<a href=URL>" before the token where the
// name starts and "</a>" after the token where it ends. A token that runs
// over the name's edge (the highlighter cuts ">//" as one) is wholly inside
// the link; the page with the links taken out is the page without them.
//
// Owned by the code that runs one conversion; used by its processing
// thread, then read by the owner once that thread has ended.
#ifndef CLIENT_LIENS_PAGE_H_
#define CLIENT_LIENS_PAGE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "client/CrochetsTraitement.h"

struct LienPage {
  uint64_t debut = 0;  // where the header name is in the text
  uint64_t fin = 0;
  std::string url;  // relative, ready for an attribute
};

class LiensPage : public DecorationJetons {
 public:
  // REQUIRES: liens are in the order of the text and do not overlap.
  explicit LiensPage(std::vector<LienPage> liens) : liens_(std::move(liens)) {}

  void Decorer(uint64_t debut, uint64_t fin, std::string& html) override;

  // Whether every link opened was closed and none was left out: false when
  // the text did not hold the names where they were expected (the source
  // changed after it was read for its includes).
  bool Complets() const { return suivant_ == liens_.size() && !ouvert_; }

 private:
  std::vector<LienPage> liens_;
  size_t suivant_ = 0;
  bool ouvert_ = false;
};

// The URL, relative to the page of the file at depuis, of the page of the
// file at vers (both relative to the tree): "../b/x.h.html". Bytes other than
// letters, digits, "-._~" and the separators are %-escaped.
std::string UrlRelative(std::string_view depuis, std::string_view vers);

// A path as a URL path: the same escapes.
std::string EchapperUrl(std::string_view chemin);

#endif  // CLIENT_LIENS_PAGE_H_
