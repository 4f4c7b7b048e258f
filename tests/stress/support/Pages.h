// Inputs and pages for the stress tests: C++-like sources of a chosen size,
// and the text a page shows, recovered from its HTML, to prove that nothing
// was lost, doubled or reordered.
#ifndef TESTS_STRESS_SUPPORT_PAGES_H_
#define TESTS_STRESS_SUPPORT_PAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace stress {

// About `octets` bytes of lines made of keywords, directives, words,
// punctuation, tabs, accented letters and guillemets, some ending in CR LF;
// the same for the same seed. Every byte has an HTML rendering, so the text
// can be read back from the page.
std::string SourceCpp(size_t octets, uint32_t graine);

// The source as the reader delivers it: CR LF as LF, a final line feed.
std::string SourceLue(const std::string& source);

// The text between the page's <pre> and </pre>, with the colour mark-up
// removed, the entities decoded and CR LF read as LF; "<no body>" when the
// page lacks its skeleton.
std::string TexteDuCorps(const std::string& page);

// True when built under AddressSanitizer or ThreadSanitizer, where the
// programs run many times slower: the tests then use smaller inputs.
bool SousSanitiseur();

// True when every Sleep(0) of the programs yields the processor (the
// switch "cession" in PLATEFORME_SANS, plateforme/src/noyau/reglages.h):
// a conversion then takes many times longer, under busy loops above all.
bool ChaqueSleepCede();

// True when the long runs were asked for (QUELVAR_LONGUE set, not 0).
bool LonguesDemandees();

}  // namespace stress

#endif  // TESTS_STRESS_SUPPORT_PAGES_H_
