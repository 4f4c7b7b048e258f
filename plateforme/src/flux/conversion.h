// The text-mode conversions on one block of bytes, kept apart from the
// buffers so that each is a plain loop.
#ifndef PLATEFORME_FLUX_CONVERSION_H_
#define PLATEFORME_FLUX_CONVERSION_H_

#include <cstddef>

namespace plateforme::flux {

inline constexpr char kCr = '\r';
inline constexpr char kLf = '\n';
// The end-of-file mark of text files.
inline constexpr char kFinTexte = '\x1a';

// Turns each CR LF pair of octets[0, n) into LF, in place; any other CR stays,
// including one in the last position (the caller decides whether an LF may
// still follow it). Returns the new length, at most n.
size_t ReduireCrLf(char* octets, size_t n);

// Copies texte[0, n) to brut with every LF written as CR LF. Returns the
// count written.
// REQUIRES: brut has room for 2 * n bytes and does not overlap texte.
size_t EtendreLf(const char* texte, size_t n, char* brut);

}  // namespace plateforme::flux

#endif  // PLATEFORME_FLUX_CONVERSION_H_
