// Decoding of UTF-8 text one character at a time, for the highlighter's
// UTF-8 mode, and the check that tells the default mode a source looks like
// UTF-8.
//
// A well-formed sequence (Unicode's table of well-formed byte sequences:
// shortest form, no surrogates, at most U+10FFFF) is one character. Any
// other byte is one Windows-1252 character, decoded as the WHATWG encoding
// standard decodes windows-1252 (0x80 is U+20AC, 0x81 is U+0081), and
// decoding goes on at the next byte: a legacy or mixed text loses nothing.
//
// Header-only, so that the highlighter's loop inlines it; no state.
#ifndef CLIENT_DECODAGE_UTF8_H_
#define CLIENT_DECODAGE_UTF8_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace utf8 {

// The byte-order mark, dropped at the very start of a file and nowhere
// else.
constexpr std::string_view kMarqueOrdre = "\xEF\xBB\xBF";

// One character: its code point and how many bytes it took (1 to 4).
struct Caractere {
  uint32_t point;
  uint32_t longueur;
};

// The code points of Windows-1252's bytes 0x80 to 0x9F; the five the
// standard leaves unassigned decode as the C1 control of the same value.
constexpr std::array<uint16_t, 32> kWindows1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 character of `octet`.
inline uint32_t Windows1252(uint8_t octet) {
  return octet >= 0x80 && octet < 0xA0 ? kWindows1252[octet - 0x80] : octet;
}

// The character that starts at texte[i], as the file's comment says.
// REQUIRES: i < texte.size().
inline Caractere Decoder(std::string_view texte, size_t i) {
  const auto o = [&](size_t k) { return static_cast<uint8_t>(texte[i + k]); };
  const uint8_t b0 = o(0);
  if (b0 < 0x80) return {b0, 1};
  const size_t reste = texte.size() - i;
  // The bounds of the second byte narrow for the leads whose range would
  // otherwise hold overlongs (E0, F0), surrogates (ED) or points above
  // U+10FFFF (F4); every later byte is 80..BF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (reste >= 2 && (o(1) & 0xC0) == 0x80) {
      return {(uint32_t{b0} & 0x1F) << 6 | (o(1) & 0x3F), 2};
    }
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    const uint8_t bas = b0 == 0xE0 ? 0xA0 : 0x80;
    const uint8_t haut = b0 == 0xED ? 0x9F : 0xBF;
    if (reste >= 3 && o(1) >= bas && o(1) <= haut && (o(2) & 0xC0) == 0x80) {
      return {(uint32_t{b0} & 0x0F) << 12 | (uint32_t{o(1)} & 0x3F) << 6 | (o(2) & 0x3F), 3};
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    const uint8_t bas = b0 == 0xF0 ? 0x90 : 0x80;
    const uint8_t haut = b0 == 0xF4 ? 0x8F : 0xBF;
    if (reste >= 4 && o(1) >= bas && o(1) <= haut && (o(2) & 0xC0) == 0x80 &&
        (o(3) & 0xC0) == 0x80) {
      return {(uint32_t{b0} & 0x07) << 18 | (uint32_t{o(1)} & 0x3F) << 12 |
                  (uint32_t{o(2)} & 0x3F) << 6 | (o(3) & 0x3F),
              4};
    }
  }
  return {Windows1252(b0), 1};
}

// True when texte holds a well-formed sequence of two bytes or more. Costs
// one pass of eight bytes at a time over text without a byte from 0x80,
// since that is all a source in ASCII ever gets.
inline bool ContientSequence(std::string_view texte) {
  size_t i = 0;
  while (i < texte.size()) {
    // Skip ASCII a word at a time.
    while (i + 8 <= texte.size()) {
      uint64_t mot;
      std::memcpy(&mot, texte.data() + i, sizeof mot);
      if ((mot & 0x8080808080808080u) != 0) break;
      i += 8;
    }
    if (i >= texte.size()) break;
    if (static_cast<uint8_t>(texte[i]) < 0x80) {
      ++i;
      continue;
    }
    if (Decoder(texte, i).longueur > 1) return true;
    ++i;
  }
  return false;
}

}  // namespace utf8

#endif  // CLIENT_DECODAGE_UTF8_H_
