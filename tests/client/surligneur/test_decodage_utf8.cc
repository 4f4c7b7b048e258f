// The UTF-8 decoder, one case per row: what the character at the start of
// the text is and how many bytes it takes, then the decoding of whole texts.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "client/DecodageUtf8.h"

namespace {

using namespace std::string_literals;

struct Cas {
  const char* nom;
  std::string texte;
  uint32_t point;
  uint32_t longueur;
};

void PrintTo(const Cas& cas, std::ostream* os) { *os << cas.nom; }

class DecodageUtf8 : public ::testing::TestWithParam<Cas> {};

TEST_P(DecodageUtf8, PremierCaractere) {
  const utf8::Caractere c = utf8::Decoder(GetParam().texte, 0);
  EXPECT_EQ(c.point, GetParam().point);
  EXPECT_EQ(c.longueur, GetParam().longueur);
}

INSTANTIATE_TEST_SUITE_P(Cas, DecodageUtf8,
                         ::testing::Values(
                             // Each length, and the edges of each range.
                             Cas{"Nul", "\0"s, 0, 1}, Cas{"AsciiHaut", "\x7F", 0x7F, 1},
                             Cas{"DeuxBas", "\xC2\x80", 0x80, 2}, Cas{"DeuxE", "\xC3\xA9", 0xE9, 2},
                             Cas{"DeuxHaut", "\xDF\xBF", 0x7FF, 2},
                             Cas{"TroisBas", "\xE0\xA0\x80", 0x800, 3},
                             Cas{"TroisEuro", "\xE2\x82\xAC", 0x20AC, 3},
                             Cas{"AvantSurrogats", "\xED\x9F\xBF", 0xD7FF, 3},
                             Cas{"ApresSurrogats", "\xEE\x80\x80", 0xE000, 3},
                             Cas{"TroisHaut", "\xEF\xBF\xBF", 0xFFFF, 3},
                             Cas{"QuatreBas", "\xF0\x90\x80\x80", 0x10000, 4},
                             Cas{"Emoji", "\xF0\x9F\x98\x80", 0x1F600, 4},
                             Cas{"QuatreHaut", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
                             // The mark decodes as U+FEFF wherever it is; only the processing
                             // thread drops it, at the very start of the file.
                             Cas{"Marque", "\xEF\xBB\xBF#", 0xFEFF, 3}));

// A byte that starts no well-formed sequence, and so decodes alone as its
// Windows-1252 character: its row, named, with the text it starts and that
// character.
Cas OctetSeul(const char* nom, std::string texte, uint32_t point) {
  return Cas{nom, std::move(texte), point, 1};
}

INSTANTIATE_TEST_SUITE_P(
    OctetSeul, DecodageUtf8,
    ::testing::Values(
        // Overlongs: their lead decodes alone, as Windows-1252.
        OctetSeul("SurlongC0", "\xC0\x80", 0xC0), OctetSeul("SurlongC1", "\xC1\xBF", 0xC1),
        OctetSeul("SurlongE0", "\xE0\x9F\xBF", 0xE0),
        OctetSeul("SurlongF0", "\xF0\x8F\xBF\xBF", 0xF0),
        // Surrogates and points above U+10FFFF.
        OctetSeul("SurrogatBas", "\xED\xA0\x80", 0xED),
        OctetSeul("SurrogatHaut", "\xED\xBF\xBF", 0xED),
        OctetSeul("Au-delaF4", "\xF4\x90\x80\x80", 0xF4), OctetSeul("F5", "\xF5\x80\x80\x80", 0xF5),
        OctetSeul("FF", "\xFF", 0xFF),
        // Sequences cut by ASCII, a line end, the end of the text.
        OctetSeul("CoupeeParAscii",
                  "\xE2\x82"
                  "a",
                  0xE2),
        OctetSeul("CoupeeParFinDeLigne", "\xC3\n", 0xC3),
        OctetSeul("CoupeeParLaFin", "\xF0\x9F\x98", 0xF0),
        OctetSeul("SecondOctetPasSuite", "\xC3\xC3\xA9", 0xC3),
        // Lone continuation bytes, Windows-1252's 0x80 to 0x9F.
        OctetSeul("Suite80", "\x80", 0x20AC), OctetSeul("Suite81", "\x81", 0x81),
        OctetSeul("Suite8D", "\x8D", 0x8D), OctetSeul("Suite97", "\x97", 0x2014),
        OctetSeul("Suite9F", "\x9F", 0x178), OctetSeul("SuiteBF", "\xBF", 0xBF),
        // Windows-1252 letters: a lead byte followed by ASCII.
        OctetSeul("EAigu1252", "\xE9t\xE9", 0xE9)));

// Every character of texte, as the highlighter decodes a token.
std::vector<uint32_t> Points(const std::string& texte) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < texte.size();) {
    const utf8::Caractere c = utf8::Decoder(texte, i);
    points.push_back(c.point);
    i += c.longueur;
  }
  return points;
}

TEST(DecodageUtf8Textes, Windows1252ParmiUtf8RienNEstPerdu) {
  // é in UTF-8, é in Windows-1252, a lone continuation byte, € in UTF-8,
  // the lead of a cut sequence, ASCII.
  EXPECT_EQ(Points("\xC3\xA9\xE9\x80\xE2\x82\xAC\xE2\x82x"),
            (std::vector<uint32_t>{0xE9, 0xE9, 0x20AC, 0x20AC, 0xE2, 0x201A, 'x'}));
}

TEST(DecodageUtf8Textes, DecodageBorneALaVue) {
  // A sequence whose bytes go on past the view decodes byte by byte.
  const std::string texte = "\xC3\xA9";
  const utf8::Caractere c = utf8::Decoder(std::string_view(texte).substr(0, 1), 0);
  EXPECT_EQ(c.point, 0xC3u);
  EXPECT_EQ(c.longueur, 1u);
}

struct CasSequence {
  const char* nom;
  std::string texte;
  bool contient;
};

void PrintTo(const CasSequence& cas, std::ostream* os) { *os << cas.nom; }

class ContientSequence : public ::testing::TestWithParam<CasSequence> {};

TEST_P(ContientSequence, RepereUnUtf8BienForme) {
  EXPECT_EQ(utf8::ContientSequence(GetParam().texte), GetParam().contient);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, ContientSequence,
    ::testing::Values(CasSequence{"Vide", "", false},
                      CasSequence{"Ascii", "int main() { return 0; } // long enough", false},
                      CasSequence{"Windows1252",
                                  "// R\xE9ussite g\xE9n\xE9rale \x93quoted\x94 \x80", false},
                      CasSequence{"SurlongSeul", "abc\xC0\x80", false},
                      CasSequence{"CoupeeALaFin", "0123456789\xE2\x82", false},
                      CasSequence{"UnE", "\xC3\xA9", true},
                      CasSequence{"ApresHuitOctets", "01234567\xE2\x80\x94", true},
                      CasSequence{"ApresTreize", "0123456789abc\xF0\x9F\x98\x80", true},
                      CasSequence{"ApresUn1252", "\xE9 puis \xC3\xA9", true},
                      CasSequence{"Marque", "\xEF\xBB\xBF", true}));

}  // namespace
