// The byte table and the copy into the caller's record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "server/MoteurTraductionAsciiHtml.h"
#include "server/TableEntites.h"
#include "support/EntitesAttendues.h"

namespace {

// Every byte falls into one of three groups: it has an entity, it is ASCII and stands for itself,
// or it has no text. With 102 empty entries among the 128 upper bytes, 26 of those have an entity.
// The counter is an int because an unsigned char would never reach 256.
TEST(TableEntites, LesDeuxCentCinquanteSixEntrees) {
  int vides = 0;
  for (int b = 0; b < 256; ++b) {
    const std::string& texte = TableEntites::Instance().Texte(static_cast<unsigned char>(b));
    const char* entite = EntiteAttenduePour(static_cast<unsigned char>(b));
    if (entite != nullptr) {
      EXPECT_EQ(texte, entite) << b;
    } else if (b < 128) {
      // Built with a length so that byte 0 is expected as a text of one zero byte and not as an
      // empty one.
      EXPECT_EQ(texte, std::string(1, static_cast<char>(b))) << b;
    } else {
      EXPECT_TRUE(texte.empty()) << b;
      ++vides;
    }
    EXPECT_LE(texte.size(), 8u) << b;
  }
  EXPECT_EQ(vides, 102);
}

// A record whose every byte starts as 0xAA, so that any write beyond the text
// shows.
TexteHtml RecordMarque() {
  TexteHtml t;
  std::memset(&t, 0xAA, sizeof t);
  return t;
}

TEST(TableEntites, LaCopieNEcritQueLeTexteEtLaLongueur) {
  for (int b = 0; b < 256; ++b) {
    TexteHtml t = RecordMarque();
    const std::string& texte = TableEntites::Instance().Texte(static_cast<unsigned char>(b));
    ASSERT_EQ(MoteurTraductionAsciiHtml::Copier(texte, &t), S_OK);
    EXPECT_EQ(t.longueur, texte.size()) << b;
    // No terminating zero is written, so the text must be read back with longueur.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.caracteres), t.longueur), texte) << b;
    for (size_t i = texte.size(); i < sizeof t.caracteres; ++i) {
      ASSERT_EQ(t.caracteres[i], 0xAA) << "byte " << b << " wrote index " << i;
    }
  }
}

// "&eacute;" fills eight bytes, then "&lt;" overwrites the first four. The old "ute;" stays behind
// it, so a caller reading past longueur would see remains of the earlier text.
TEST(TableEntites, SeuleLongueurDitOuFinitLeTexte) {
  TexteHtml t = RecordMarque();
  const TableEntites& table = TableEntites::Instance();
  ASSERT_EQ(MoteurTraductionAsciiHtml::Copier(table.Texte(233), &t), S_OK);
  ASSERT_EQ(MoteurTraductionAsciiHtml::Copier(table.Texte(60), &t), S_OK);
  EXPECT_EQ(t.longueur, 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.caracteres), 8), "&lt;ute;");
}

TEST(TableEntites, LaCopieSeBorneASoixanteQuatreOctets) {
  TexteHtml t = RecordMarque();
  // Exactly 64 bytes fit, the last at index 63.
  EXPECT_EQ(MoteurTraductionAsciiHtml::Copier(std::string(64, 'x'), &t), S_OK);
  EXPECT_EQ(t.longueur, 64u);
  EXPECT_EQ(t.caracteres[63], 'x');

  TexteHtml intact = RecordMarque();
  // One byte more is refused outright, not shortened, and the record keeps all its marks.
  EXPECT_EQ(MoteurTraductionAsciiHtml::Copier(std::string(65, 'y'), &intact), E_INVALIDARG);
  const TexteHtml reference = RecordMarque();
  EXPECT_EQ(std::memcmp(&intact, &reference, sizeof intact), 0);

  EXPECT_EQ(MoteurTraductionAsciiHtml::Copier("&lt;", nullptr), E_POINTER);
}

}  // namespace
