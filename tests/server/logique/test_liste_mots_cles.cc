// The keyword list: its sorted content and the answers of its search.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "server/ListeMotsCles.h"
#include "support/MotsClesAttendus.h"

namespace {

// The tests' own copy of the words, sorted here by plain byte order
// (std::string compares as unsigned char), against the server's list.
TEST(ListeMotsCles, TientLesQuaranteSixMotsDansLOrdreDesOctets) {
  // Stops the build if a word is added to or dropped from the expected copy without this count
  // being changed.
  static_assert(kNombreMotsClesAttendus == 46);
  std::vector<std::string> attendu(std::begin(kMotsClesAttendus), std::end(kMotsClesAttendus));
  std::sort(attendu.begin(), attendu.end());
  // Comparing whole vectors checks order, content and number together, so a duplicate fails as
  // well.
  EXPECT_EQ(ListeMotsCles::Instance().Entrees(), attendu);
}

TEST(ListeMotsCles, ChaqueEntreeTrouveeEtSesVoisinesNon) {
  const ListeMotsCles& liste = ListeMotsCles::Instance();
  for (const std::string& mot : liste.Entrees()) {
    EXPECT_TRUE(liste.Contient(mot)) << mot;
    EXPECT_FALSE(liste.Contient(mot + "x")) << mot;
    // The shortened and lengthened forms hold only while no two entries differ by a single last
    // letter; a new word that breaks this needs another check here.
    EXPECT_FALSE(liste.Contient(mot.substr(0, mot.size() - 1))) << mot;
    EXPECT_FALSE(liste.Contient(" " + mot)) << mot;
    EXPECT_FALSE(liste.Contient(mot + " ")) << mot;
    std::string capitale = mot;
    // Relies on each word starting with a lower-case ASCII letter: 'i' is 105, and 105 - 97 + 65 =
    // 73, which is 'I'.
    capitale[0] = static_cast<char>(capitale[0] - 'a' + 'A');
    EXPECT_FALSE(liste.Contient(capitale)) << mot;
  }
}

TEST(ListeMotsCles, ReponsesAuxBoutsEtSurDesMotsEtranges) {
  // The cases probe where a sorted search can slip: the empty word, words before and after the
  // entries, prefixes such as "const_", and bytes above 127, which sort after the letters only
  // when compared as unsigned. Several C++ keywords, such as "case" and "this", are expected to be
  // absent.
  struct Cas {
    std::string mot;
    bool attendu;
  };
  const Cas cas[] = {
      {"", false},
      {"a", false},
      {"zzz", false},
      {"bool", true},
      {"while", true},
      {"if", true},
      {"typedef", true},
      {"const", true},
      {"const_cast", true},
      {"const_", false},
      {"consts", false},
      {"INT", false},
      {"case", false},
      {"break", false},
      {"default", false},
      {"this", false},
      {"sizeof", false},
      {"virtual", false},
      {"continue", false},
      {"catch", false},
      {"inline", false},
      {"auto", false},
      {"register", false},
      {"asm", false},
      {std::string("int\0x", 5), false},  // the list sees every byte
      {"\xE9t\xE9", false},
      {"\xFF\xFF", false},
      {"_", false},
      {"wchar_", false},
      {"whilf", false},
      {"\x01", false},
  };
  for (const Cas& c : cas) EXPECT_EQ(ListeMotsCles::Instance().Contient(c.mot), c.attendu) << c.mot;
}

}  // namespace
