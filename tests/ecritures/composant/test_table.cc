// The server's table of Windows-1252 bytes, compiled from its own source:
// the characters the code page gives each byte from 0x80, as the WHATWG
// index decodes it, and no other code point.
#include <gtest/gtest.h>

#include <map>

#include "ecritures/TableEcritures.h"

namespace {

// The WHATWG decoding of bytes 0x80 to 0x9F; from 0xA0 each byte is its
// own code point.
const DWORD kDe0x80[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                           0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

TEST(TableEcritures, ChaquePointDeCodeALOctetQueWindows1252DecodeEnLui) {
  std::map<DWORD, int> attendus;
  for (int b = 0x80; b < 0x100; ++b) attendus[b < 0xA0 ? kDe0x80[b - 0x80] : DWORD(b)] = b;
  ASSERT_EQ(attendus.size(), 128u);
  int trouves = 0;
  for (DWORD point = 0x80; point <= 0x10FFFF; ++point) {
    const int octet = OctetWindows1252(point);
    const auto a = attendus.find(point);
    if (a == attendus.end()) {
      if (octet != -1) ADD_FAILURE() << "U+" << std::hex << point << " given byte " << octet;
    } else {
      EXPECT_EQ(octet, a->second) << "U+" << std::hex << point;
      ++trouves;
    }
  }
  EXPECT_EQ(trouves, 128);
  EXPECT_EQ(OctetWindows1252(0x80), -1) << "U+0080 has no byte: 0x80 is the euro sign";
}

TEST(TableEcritures, LeTexteLePlusLongTientDansLEnregistrement) {
  BYTE texte[64];
  EXPECT_EQ(TexteDuPoint(0x10FFFF, texte), 10u);
  EXPECT_EQ(TexteDuPoint(0x100000, texte), 10u);
  EXPECT_EQ(TexteDuPoint(0xCF, texte), 6u);  // &Iuml;
  EXPECT_EQ(TexteDuPoint(0xC7, texte), 8u);  // &Ccedil;
}

}  // namespace
