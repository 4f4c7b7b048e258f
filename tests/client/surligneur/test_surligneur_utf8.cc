// The highlighter in UTF-8 mode against in-process stand-ins for the
// validator and the translator of characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/Surligneur.h"
#include "client/support/ComposantsFactices.h"
#include "client/support/Jetons.h"

namespace essai {
namespace {

class SurligneurUtf8 : public TableDeJetons<TraducteurUnicodeFactice> {};

TEST_P(SurligneurUtf8, UnCaractereParSequence) { VerifierLaRangee(); }

INSTANTIATE_TEST_SUITE_P(
    Cas, SurligneurUtf8,
    ::testing::Values(
        Cas{"Francais",
            "// R\xC3\xA9ussite g\xC3\xA9n\xC3\xA9rale \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D "
            "\xE2\x82\xAC \xC5\x93 \xC2\xAB\n",
            {"//", " ", "R&eacute;ussite", " ", "g&eacute;n&eacute;rale", " ", "&#8212;", " ",
             "&#8220;quoted&#8221;", " ", "&#8364;", " ", "&#339;", " ", "&laquo;", "\n"}},
        Cas{"Grec", "\xCE\xB1\xCE\xB2\xCE\xB3=1", {"&#945;&#946;&#947;", "=", "1"}},
        Cas{"Chinois", "int \xE4\xB8\xAD\xE6\x96\x87;", {Cle("int"), " ", "&#20013;&#25991;", ";"}},
        Cas{"Emoji", "x\xF0\x9F\x98\x80y", {"x&#128512;y"}},
        Cas{"Directive",
            "#d\xC3\xA9"
            "fine",
            {Bleu("#d&eacute;fine")}},
        // A byte that starts no well-formed sequence is its Windows-1252
        // character, and decoding goes on at the next byte.
        Cas{"Windows1252", "\xE9t\xE9 \x80", {"&eacute;t&eacute;", " ", "&#8364;"}},
        Cas{"SuiteSeule", "a\x81\x9F", {"a&#129;&#376;"}},
        Cas{"Surlong", "\xC0\xAF", {"&Agrave;&#175;"}},
        Cas{"Surrogat", "\xED\xA0\x80", {"&#237;&#160;&#8364;"}},
        Cas{"AuDelaDe10FFFF", "\xF4\x90\x80\x80", {"&ocirc;&#144;&#8364;&#8364;"}},
        // Sequences cut by a token boundary.
        Cas{"CoupeeParPonctuation", "\xE2\x82;\xAC", {"&acirc;&#8218;", ";", "&#172;"}},
        Cas{"CoupeeParFinDeLigne", "\xC3\n\xA9", {"&#195;", "\n", "&#169;"}},
        Cas{"CoupeeParLaFin", "a\xF0\x9F\x98", {"a&#240;&#376;&#732;"}},
        // The mark is dropped by the processing thread, at the start only.
        Cas{"MarqueAuMilieu", "a\xEF\xBB\xBF", {"a&#65279;"}},
        // Spills out of the block a character at a time.
        Cas{"LongMot", Repete("\xF0\x9F\x98\x80", 200), {Repete("&#128512;", 200)}}),
    [](const ::testing::TestParamInfo<Cas>& info) { return info.param.nom; });

TEST(SurligneurUtf8Appels, UnTraduireParCaractereLeMotRenduAuValidateur) {
  ValidateurFactice validateur;
  TraducteurUnicodeFactice traducteur;
  Jetons("#if \xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80\n", validateur, traducteur);
  EXPECT_EQ(traducteur.points, (std::vector<uint32_t>{'#', 'i', 'f', 0xE9, 't', 0xE9, 0x1F600}));
  EXPECT_EQ(validateur.demandes, (std::vector<std::string>{"&eacute;t&eacute;", "&#128512;"}));
}

TEST(SurligneurUtf8Appels, AsciiCommeLeModeParDefaut) {
  const std::string source =
      "#include <vector>\nint main(int argc, char** argv) {\n  // a & b < c\n"
      "  return static_cast<int>(x_y) >> 2;\n}\n\t\v\f\r~`@$";
  ValidateurFactice validateur_octets;
  TraducteurFactice octets;
  ValidateurFactice validateur_points;
  TraducteurUnicodeFactice points;
  EXPECT_EQ(Jetons(source, validateur_points, points), Jetons(source, validateur_octets, octets));
  EXPECT_EQ(validateur_points.demandes, validateur_octets.demandes);
}

// A translator that refuses every character from U+0080.
class TraducteurRefusant : public TraducteurUnicodeFactice {
 public:
  HRESULT STDMETHODCALLTYPE Traduire(DWORD point, TexteHtml* texte) override {
    if (point >= 0x80) return E_INVALIDARG;
    return TraducteurUnicodeFactice::Traduire(point, texte);
  }
};

TEST(SurligneurUtf8Appels, TraductionRefuseeNAjouteRien) {
  ValidateurFactice validateur;
  TraducteurRefusant traducteur;
  TexteEnAttente attente("a\xC3\xA9z+");
  EXPECT_EQ(ExtraireJeton(attente, &validateur, &traducteur), "az");
  EXPECT_EQ(attente.Vue(), "+");
}

}  // namespace
}  // namespace essai
