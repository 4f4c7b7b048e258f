// The highlighter against in-process stand-ins for the two components.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/Surligneur.h"
#include "client/support/ComposantsFactices.h"
#include "client/support/Jetons.h"

namespace essai {
namespace {

// Binds the table to the translator that takes one byte at a time, so \xE9 alone is a whole
// character in these rows.
class Surligneur : public TableDeJetons<TraducteurFactice> {};

TEST_P(Surligneur, CoupeEtRendChaqueJeton) { VerifierLaRangee(); }

using namespace std::string_literals;

// Each row gives a name, a source text and the tokens expected in order, with their mark-up. A
// literal is split after some hex escapes because "\xE9f" would be read as a single escape, and
// the s suffix keeps the bytes that follow a NUL. In "x##y" the second # ends the first directive,
// giving x, # and #y, while in ")#a" the # belongs to a punctuation run already begun and starts
// no directive. The lambda makes nom the test's name, so names must be unique and hold only
// characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cas, Surligneur,
    ::testing::Values(
        Cas{"Include",
            "#include <vector>\n",
            {Bleu("#include"), " ", "&lt;", "vector", "&gt;", "\n"}},
        Cas{"DiezeSeul", "#", {Bleu("#")}},
        Cas{"DiezeSuiviDEspace", "# define", {Bleu("#"), " ", "define"}},
        Cas{"DirectiveAvecOctetsHauts",
            "#d\xE9"
            "f+",
            {Bleu("#d&eacute;f"), "+"}},
        Cas{"PonctuationMultiple", "a<<=b", {"a", "&lt;&lt;=", "b"}},
        Cas{"DoubleDieze", "x##y", {"x", Bleu("#"), Bleu("#y")}},
        Cas{"DiezeDansLaPonctuation", ")#a", {")#", "a"}}, Cas{"MotCle", "if(", {Cle("if"), "("}},
        Cas{"MotCleDansUnCommentaire", "// int", {"//", " ", Cle("int")}},
        Cas{"MotCleSensibleALaCasse", "While while", {"While", " ", Cle("while")}},
        Cas{"SoulignementDansLesMots",
            "my_name _x const_cast",
            {"my_name", " ", "_x", " ", Cle("const_cast")}},
        Cas{"Chiffres", "3.14", {"3", ".", "14"}},
        Cas{"Esperluettes", "a&&b", {"a", "&amp;&amp;", "b"}},
        Cas{"Guillemets", "\"s\" 'c'", {"\"", "s", "\"", " ", "'", "c", "'"}},
        Cas{"EspacesSurPlusieursLignes", "\t\x0B\x0C\r\n   int", {"\t\x0B\x0C\r\n   ", Cle("int")}},
        Cas{"AccentsDansUnMot",
            "\xE9t\xE9 \xAB"
            "a\xBB",
            {"&eacute;t&eacute;", " ", "&laquo;a&raquo;"}},
        Cas{"OctetHautApresPonctuation", "(\xE9", {"(", "&eacute;"}},
        Cas{"MotCleSuiviDUnAccent", "int\xE9", {"int&eacute;"}},
        Cas{"OctetsSansTexteGardesDansLeMot",
            "a\xF9"
            "b \xF9\x80",
            {"ab", " ", ""}},
        Cas{"OctetsDeControle",
            "a\x01"
            "b\x7F\x1F",
            {"a\x01"
             "b\x7F\x1F"}},
        Cas{"NulDansUnMotCle", "int\0x;"s, {Cle("int\0x"s), ";"}},
        Cas{"NulEnTete", "\0int"s, {"\0int"s}}, Cas{"MotEnFinDeTexte", "retur", {"retur"}},
        // Rendered tokens longer than any working block the highlighter may use.
        Cas{"LongMotRendu", Repete("\xE9_", 200), {Repete("&eacute;_", 200)}},
        Cas{"LongueDirective", "#" + Repete("x", 700), {Bleu("#" + Repete("x", 700))}},
        Cas{"LonguePonctuation", Repete("<&", 300) + "a", {Repete("&lt;&amp;", 300), "a"}},
        Cas{"LongBlanc", Repete(" \t\n", 500) + "a", {Repete(" \t\n", 500), "a"}}),
    [](const ::testing::TestParamInfo<Cas>& info) { return info.param.nom; });

TEST(SurligneurAppels, VideDonneLeMotVideEtResteVide) {
  ValidateurFactice validateur;
  TraducteurFactice traducteur;
  TexteEnAttente attente;
  // An empty token does not prove that the text was empty, since a failed translation gives one
  // too; Vide() is therefore checked apart. The validator is still asked once, about the empty
  // word.
  EXPECT_EQ(ExtraireJeton(attente, &validateur, &traducteur), "");
  EXPECT_TRUE(attente.Vide());
  EXPECT_EQ(validateur.demandes, std::vector<std::string>{""});
  EXPECT_TRUE(traducteur.octets.empty());
}

TEST(SurligneurAppels, UnTraduireParOctetRenduUnEstMotCleParMot) {
  ValidateurFactice validateur;
  TraducteurFactice traducteur;
  // Nine tokens come out of this text, but only x, y and the accented letter reach the validator:
  // punctuation is translated without being looked up.
  Jetons("#if x\t(y)\n\xE9", validateur, traducteur);
  // Never for white space; the validator sees rendered words, not directives.
  EXPECT_EQ(traducteur.octets, "#ifx(y)\xE9");
  EXPECT_EQ(validateur.demandes, (std::vector<std::string>{"x", "y", "&eacute;"}));
}

TEST(SurligneurAppels, LaSuiteDuTexteResteEnAttente) {
  ValidateurFactice validateur;
  TraducteurFactice traducteur;
  TexteEnAttente attente("int x;");
  EXPECT_EQ(ExtraireJeton(attente, &validateur, &traducteur), Cle("int"));
  // One call takes one token and no more, so the blank that ended the word stays at the head of
  // the pending text.
  EXPECT_EQ(attente.Vue(), " x;");
}

// A translator that claims more than the record holds, or fails.
class TraducteurDeraisonnable : public TraducteurFactice {
 public:
  HRESULT STDMETHODCALLTYPE Traduire(BYTE, TexteHtml* texte) override {
    // Failure returns before the record is touched, so the caller gets no text from this call.
    if (echoue) return E_INVALIDARG;
    std::memset(texte->caracteres, 'Z', sizeof texte->caracteres);
    // The claimed length is far beyond the array just filled, so the caller has to bound it before
    // copying.
    texte->longueur = 1000;
    return S_OK;
  }
  bool echoue = false;
};

TEST(SurligneurAppels, LongueurExcessiveBorneeAuxSoixanteQuatreOctets) {
  ValidateurFactice validateur;
  TraducteurDeraisonnable traducteur;
  TexteEnAttente attente("ab");
  // Each byte counts for 64 characters at most: two bytes give 128, and the fifty below give 3200.
  EXPECT_EQ(ExtraireJeton(attente, &validateur, &traducteur), std::string(128, 'Z'));
  TexteEnAttente long_mot(std::string(50, 'a'));
  EXPECT_EQ(ExtraireJeton(long_mot, &validateur, &traducteur), std::string(50 * 64, 'Z'));
}

TEST(SurligneurAppels, TraductionEchoueeNAjouteRien) {
  ValidateurFactice validateur;
  TraducteurDeraisonnable traducteur;
  traducteur.echoue = true;
  TexteEnAttente attente("ab+c");
  // Both bytes of the word are consumed although neither gave any text, so a caller still advances
  // to "+c" after a failure.
  EXPECT_EQ(ExtraireJeton(attente, &validateur, &traducteur), "");
  EXPECT_EQ(attente.Vue(), "+c");
}

}  // namespace
}  // namespace essai
