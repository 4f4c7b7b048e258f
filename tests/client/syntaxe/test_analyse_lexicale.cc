// The lexer of --syntaxe on C++ fragments, each a trap: every byte's kind,
// written out by hand, and the same kinds whatever the pieces the text
// arrives in.
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>

#include "client/AnalyseLexicale.h"

namespace {

// A byte's kind as the rows write it: b blank, a other, i name, c comment,
// l literal, h header name, n number, d directive.
char Lettre(const Jeton& j) {
  switch (j.nature) {
    case Nature::Blanc:
      return 'b';
    case Nature::Autre:
      return 'a';
    case Nature::Identificateur:
      return 'i';
    case Nature::Commentaire:
      return 'c';
    case Nature::Litteral:
      // A header name is cut with the same nature as a string literal; only the entete flag tells
      // them apart. Thus "a.h" after an include directive gives h for each byte, and the same
      // bytes in a # 1 line give l.
      return j.entete ? 'h' : 'l';
    case Nature::Nombre:
      return 'n';
    case Nature::Directive:
      return 'd';
  }
  // Reached only when nature holds none of the values above. No row uses '?', so such a token
  // fails its comparison instead of passing for a known kind.
  return '?';
}

// The kinds of the whole of source, given to the lexer all at once; a
// piece boundary shows as '|' before the piece's first byte.
std::string Natures(const std::string& source, bool bornes) {
  // One lexer serves the whole source, because a token's kind can depend on earlier ones: a #
  // opens a directive only where a line starts, and a < opens a header name only after an include.
  AnalyseurCpp analyseur;
  std::string natures;
  // The loop has no step of its own: i moves by the length of each token cut.
  for (size_t i = 0; i < source.size();) {
    // The lexer gets all that is left, and true tells it that nothing follows, so it has no reason
    // to wait for more. The length it returns counts from i, not from the start of source.
    const Jeton j = analyseur.Decouper(std::string_view(source).substr(i), true);
    // A token of length zero would leave i in place and loop for ever. The marker makes the
    // comparison fail and shows the kinds found up to there.
    if (j.longueur == 0) return natures + "<nothing cut>";
    // With bornes, "a b" gives "i|b|i". The bars break the rule of one letter per byte, so this
    // form is fit for messages and not for comparison with a row's natures.
    if (bornes && i > 0) natures += '|';
    // One letter per byte, so neighbouring tokens of one kind run together: "a<<=b" gives "iaaai"
    // whether <<= is cut as one token or as three.
    natures.append(j.longueur, Lettre(j));
    i += j.longueur;
  }
  return natures;
}

// The kinds when the text comes in two parts, the first ending at coupure:
// cut what can be cut of the first with more to come, then the rest.
std::string NaturesEnDeuxFois(const std::string& source, size_t coupure) {
  // The same lexer sees both parts, so what it learnt in the first, such as being inside a
  // directive or a comment, must still hold in the second.
  AnalyseurCpp analyseur;
  std::string natures;
  size_t i = 0;
  // The first pass stops at coupure and the second goes to the end, with i kept between them. For
  // "1'000" cut after 2, the first pass sees "1'", gets nothing and leaves i at 0; the second sees
  // all five bytes and gives "nnnnn".
  for (bool fin : {false, true}) {
    const size_t bout = fin ? source.size() : coupure;
    while (i < bout) {
      // The view ends at bout, so in the first pass the lexer cannot look at the bytes past the
      // cut. All it knows of them is that fin is false.
      const Jeton j = analyseur.Decouper(std::string_view(source).substr(i, bout - i), fin);
      if (j.longueur == 0) {
        // At the end of the text, a refusal to cut is an error. Before it, the refusal only means
        // that the next bytes decide, and the second pass offers the same bytes again with the
        // rest behind them.
        if (fin) return natures + "<nothing cut>";
        break;
      }
      natures.append(j.longueur, Lettre(j));
      i += j.longueur;
    }
  }
  return natures;
}

// A stretch of a fragment and the kind of each of its bytes.
struct Morceau {
  // Built from a plain literal in the rows, so a NUL byte inside it would end the text there.
  std::string texte;
  char nature;
};

struct Fragment {
  // Builds source and natures side by side, which keeps them the same length. The pieces "a", " "
  // and "// if b" with i, b and c give the source "a // if b" and the natures "ibccccccc".
  Fragment(const char* nom, std::initializer_list<Morceau> morceaux) : nom(nom) {
    for (const Morceau& m : morceaux) {
      source += m.texte;
      natures.append(m.texte.size(), m.nature);
    }
  }
  // The pointer is kept, not the characters, so it must outlive the tests, as a string literal
  // does. It also ends the test's name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char* nom;
  std::string source;
  std::string natures;  // one letter per byte of source
};

// GoogleTest finds this by the argument's type, so it must stay in Fragment's namespace. Without
// it, failure messages would show the row as raw bytes.
void PrintTo(const Fragment& f, std::ostream* os) { *os << f.nom; }

// The rows run as Pieges/Lexique.ChaqueOctetASaNature/Directive and the like. The plain tests at
// the end share the name Lexique but take no row.
class Lexique : public ::testing::TestWithParam<Fragment> {};

TEST_P(Lexique, ChaqueOctetASaNature) {
  const Fragment& f = GetParam();
  // The message is built only on failure: the source is then lexed a second time, with bars that
  // show where the tokens were cut.
  EXPECT_EQ(Natures(f.source, false), f.natures) << Natures(f.source, true);
}

TEST_P(Lexique, MemesNaturesQuelleQueSoitLaCoupure) {
  const Fragment& f = GetParam();
  // Both ends count: a cut at 0 leaves all to the second pass, and a cut at the full size shows
  // the lexer the whole text before it is told that nothing follows. A row of n bytes is thus
  // lexed n + 1 times, with cuts inside splices, prefixes and raw string delimiters.
  for (size_t coupure = 0; coupure <= f.source.size(); ++coupure) {
    EXPECT_EQ(NaturesEnDeuxFois(f.source, coupure), f.natures) << "cut after " << coupure;
  }
}

// Each row's pieces must cover every byte, line ends included. Within a directive, names,
// punctuation and blanks take d, while comments, literals, header names and numbers keep their own
// letter; the line end that closes it is b, but a spliced one stays d. Some rows sit on an edge:
// "1'a" is one number, yet "1' '" is a number and a literal; "0xe+1" is one number, yet "0x1-3" is
// three tokens; a raw string delimiter of 17 characters is one too long, so R becomes a name.
INSTANTIATE_TEST_SUITE_P(
    Pieges, Lexique,
    ::testing::Values(
        // Comments.
        Fragment{"CommentaireDeLigne",
                 {{"a", 'i'}, {" ", 'b'}, {"// if b", 'c'}, {"\n", 'b'}, {"c", 'i'}}},
        Fragment{"CommentaireContinueParUneEpissure",
                 {{"// a\\\nb", 'c'}, {"\n", 'b'}, {"c", 'i'}}},
        Fragment{"EpissureAvecBlancsAvantLeSaut", {{"// a\\ \t\nb", 'c'}, {"\n", 'b'}, {"c", 'i'}}},
        Fragment{"EpissureApresUneBarreEchappee", {{"// a\\\\\nb", 'c'}, {"\n", 'b'}, {"c", 'i'}}},
        Fragment{"CommentaireContinueSurUneLigneVide",
                 {{"// a\\\n", 'c'}, {"\n", 'b'}, {"b", 'i'}}},
        Fragment{"CommentaireDeBloc",
                 {{"a", 'i'}, {" ", 'b'}, {"/* if\n b */", 'c'}, {" ", 'b'}, {"c", 'i'}}},
        Fragment{"CommentaireDeBlocNonImbrique",
                 {{"/* /* */", 'c'}, {" ", 'b'}, {"x", 'i'}, {" ", 'b'}, {"*/", 'a'}}},
        Fragment{"EtoileBarreNeFermePasSonOuverture", {{"/*/ x */", 'c'}, {"y", 'i'}}},
        Fragment{"CommentaireFermeAuDelaDUneEpissure",
                 {{"/* a *\\\n/", 'c'}, {" ", 'b'}, {"b", 'i'}}},
        Fragment{"CommentaireOuvertAuDelaDUneEpissure", {{"/\\\n* a */", 'c'}, {"b", 'i'}}},
        Fragment{"CommentaireDeLigneOuvertAuDelaDUneEpissure",
                 {{"/\\\n/ c", 'c'}, {"\n", 'b'}, {"d", 'i'}}},
        Fragment{"CommentaireDeBlocNonTermine", {{"/* a\nb\n", 'c'}}},
        Fragment{"DivisionEtEtoiles",
                 {{"a", 'i'},
                  {"/", 'a'},
                  {"b", 'i'},
                  {"*", 'a'},
                  {"c", 'i'},
                  {"/", 'a'},
                  {" ", 'b'},
                  {"*", 'a'},
                  {"d", 'i'}}},
        // Literals.
        Fragment{"ChaineAvecEchappements", {{"\"a\\\"b\\\\\"", 'l'}, {" ", 'b'}, {"c", 'i'}}},
        Fragment{"ChaineNonTermineeFinitAvecSaLigne",
                 {{"\"a\\\"b", 'l'}, {"\n", 'b'}, {"if", 'i'}}},
        Fragment{"CaractereNonTermineFinitAvecSaLigne", {{"'a", 'l'}, {"\n", 'b'}, {"b", 'i'}}},
        Fragment{"ChaineContinueParUneEpissure", {{"\"ab\\\ncd\"", 'l'}, {" ", 'b'}, {"e", 'i'}}},
        Fragment{"EchappementDeLAutreCoteDUneEpissure",
                 {{"\"\\\\\nn\"", 'l'}, {" ", 'b'}, {"x", 'i'}}},
        Fragment{"CommentaireDansUneChaine", {{"\"/* // \"", 'l'}, {" ", 'b'}, {"x", 'i'}}},
        Fragment{"ChaineDansUnCommentaire", {{"/* \" */", 'c'}, {" ", 'b'}, {"x", 'i'}}},
        Fragment{"Prefixes",
                 {{"L'a'", 'l'},
                  {" ", 'b'},
                  {"u\"b\"", 'l'},
                  {" ", 'b'},
                  {"U\"c\"", 'l'},
                  {" ", 'b'},
                  {"u8\"d\"", 'l'},
                  {" ", 'b'},
                  {"u8'e'", 'l'}}},
        Fragment{"NomQuiNestPasUnPrefixe",
                 {{"x", 'i'}, {"\"a\"", 'l'}, {" ", 'b'}, {"Lx", 'i'}, {"'b'", 'l'}}},
        Fragment{"SuffixesDefinisParLUtilisateur",
                 {{"\"a\"s", 'l'}, {" ", 'b'}, {"'c'_x", 'l'}, {" ", 'b'}, {"\"d\"sv", 'l'}}},
        Fragment{"SuffixeQuiCommenceParUnChiffre", {{"\"a\"", 'l'}, {"1", 'n'}}},
        Fragment{"ChaineBrute", {{"R\"(a\nb)\"", 'l'}, {" ", 'b'}, {"c", 'i'}}},
        Fragment{"ChaineBruteDelimitee", {{"R\"xy(a)\" b)xy\"", 'l'}, {" ", 'b'}, {"c", 'i'}}},
        Fragment{"ChaineBruteAvecPrefixes", {{"u8R\"(a)\"", 'l'}, {" ", 'b'}, {"LR\"(\")\"", 'l'}}},
        Fragment{"ChaineBruteGardeSesEpissuresEtSesBarres",
                 {{"R\"(a\\\nb\\\")\"", 'l'}, {" ", 'b'}, {"c", 'i'}}},
        Fragment{"ChaineBruteNonTerminee", {{"R\"(a\nb */", 'l'}}},
        Fragment{"ChaineBruteAuDelimiteurInvalide",
                 {{"R", 'i'}, {"\"a b(x)a b\"", 'l'}, {" ", 'b'}, {"c", 'i'}}},
        Fragment{"ChaineBruteAuDelimiteurTropLong",
                 {{"R", 'i'}, {"\"12345678901234567(x)12345678901234567\"", 'l'}}},
        // Numbers.
        Fragment{"NombresDePretraitement",
                 {{"0x1p-3", 'n'},
                  {" ", 'b'},
                  {"1e+5", 'n'},
                  {" ", 'b'},
                  {".5f", 'n'},
                  {" ", 'b'},
                  {"1.2.3", 'n'},
                  {" ", 'b'},
                  {"0xe+1", 'n'},
                  {" ", 'b'},
                  {"x", 'i'},
                  {".5", 'n'}}},
        Fragment{"SeparateursDeChiffres",
                 {{"1'000'000", 'n'}, {" ", 'b'}, {"0xFF'FF", 'n'}, {" ", 'b'}, {"1'a", 'n'}}},
        Fragment{"SeparateurNOuvrePasDeCaractere", {{"1'000", 'n'}, {" ", 'b'}, {"'a'", 'l'}}},
        Fragment{"QuoteApresUnNombreSansChiffre", {{"1", 'n'}, {"' '", 'l'}}},
        Fragment{"MoinsSansExposant",
                 {{"0x1", 'n'},
                  {"-", 'a'},
                  {"3", 'n'},
                  {" ", 'b'},
                  {"a1", 'i'},
                  {"-", 'a'},
                  {"b", 'i'}}},
        // Directives.
        Fragment{
            "Directive",
            {{"#define X ", 'd'}, {"1", 'n'}, {" ", 'd'}, {"// c", 'c'}, {"\n", 'b'}, {"y", 'i'}}},
        Fragment{"DirectiveAvecBlancs",
                 {{"  ", 'b'}, {"#  define X", 'd'}, {"\n", 'b'}, {"int", 'i'}}},
        Fragment{"DirectiveSiNeColorePasSonSi", {{"#  if A && true", 'd'}, {"\n", 'b'}}},
        Fragment{"DirectiveContinuee", {{"#define X \\\n  a", 'd'}, {"\n", 'b'}, {"b", 'i'}}},
        Fragment{"DirectiveApresUnCommentaire",
                 {{"/* c */", 'c'}, {" ", 'b'}, {"#x", 'd'}, {"\n", 'b'}}},
        Fragment{"DieseQuiNeCommencePasLaLigne",
                 {{"a", 'i'}, {" ", 'b'}, {"#", 'a'}, {" ", 'b'}, {"b", 'i'}, {"\n", 'b'}}},
        Fragment{"DieseApresUneEpissure", {{"\\\n", 'a'}, {"#x", 'd'}, {"\n", 'b'}}},
        Fragment{"DirectiveAuDelaDUnCommentaireSurDeuxLignes",
                 {{"#define X ", 'd'},
                  {"/* a\nb */", 'c'},
                  {" ", 'd'},
                  {"1", 'n'},
                  {"\n", 'b'},
                  {"c", 'i'}}},
        Fragment{"DirectiveAuDelaDUneChaineBruteSurDeuxLignes",
                 {{"#define X ", 'd'},
                  {"R\"(a\nb)\"", 'l'},
                  {" ", 'd'},
                  {"1", 'n'},
                  {"\n", 'b'},
                  {"c", 'i'}}},
        Fragment{"ApostropheDansUneDirective",
                 {{"#error don", 'd'}, {"'t", 'l'}, {"\n", 'b'}, {"x", 'i'}}},
        Fragment{"NombreDansUneDirective", {{"#if X > ", 'd'}, {"1'000", 'n'}, {"\n", 'b'}}},
        Fragment{"DigrapheDiese",
                 {{"%:define X", 'd'}, {"\n", 'b'}, {"%=", 'a'}, {" ", 'b'}, {"a", 'i'}}},
        Fragment{"LigneDuPreprocesseur",
                 {{"# ", 'd'},
                  {"1", 'n'},
                  {" ", 'd'},
                  {"\"a.h\"", 'l'},
                  {" ", 'd'},
                  {"2", 'n'},
                  {"\n", 'b'}}},
        // Header names.
        Fragment{"IncludeChevrons", {{"#include ", 'd'}, {"<vector>", 'h'}, {"\n", 'b'}}},
        Fragment{"IncludeGuillemetsSansEchappement",
                 {{"#include ", 'd'}, {"\"a\\b.h\"", 'h'}, {"\n", 'b'}}},
        Fragment{"IncludeSansBlancEtDirectivesVoisines",
                 {{"#include", 'd'},
                  {"<x>", 'h'},
                  {" ", 'd'},
                  {"// y", 'c'},
                  {"\n", 'b'},
                  {"#include_next ", 'd'},
                  {"<z>", 'h'},
                  {"\n", 'b'},
                  {"#  import ", 'd'},
                  {"\"w\"", 'h'},
                  {"\n", 'b'}}},
        Fragment{"IncludeDUneMacro", {{"#include HEADER", 'd'}, {"\n", 'b'}}},
        Fragment{"IncludeNonFerme", {{"#include <vector", 'd'}, {"\n", 'b'}}},
        Fragment{"IncludeApresUnCommentaire",
                 {{"#include ", 'd'}, {"/*c*/", 'c'}, {" ", 'd'}, {"<x>", 'h'}, {"\n", 'b'}}},
        Fragment{"ChevronsHorsDUnInclude", {{"#if a<b>", 'd'}, {"\n", 'b'}}},
        // Names and the rest.
        Fragment{"EpissureDansUnNom", {{"ab", 'i'}, {"\\\n", 'a'}, {"cd", 'i'}}},
        Fragment{"OctetsHautsEtDeControle", {{"\xE9t\xE9", 'i'}, {" ", 'b'}, {"\x01\x7F;", 'a'}}},
        Fragment{"PonctuationEnSuite",
                 {{"a", 'i'}, {"<<=", 'a'}, {"b", 'i'}, {"->", 'a'}, {"c", 'i'}}}),
    [](const ::testing::TestParamInfo<Fragment>& info) { return info.param.nom; });

// The rows compare letters per byte, so they would accept a header name cut into several h tokens.
// This test checks the lengths themselves.
TEST(Lexique, LeNomDEnteteEstUnSeulJeton) {
  AnalyseurCpp analyseur;
  const std::string_view source = "#include <bits/c++config.h>\n";
  Jeton j = analyseur.Decouper(source, true);
  EXPECT_EQ(j.nature, Nature::Directive);
  EXPECT_EQ(source.substr(0, j.longueur), "#include ");
  // "#include " takes 9 bytes, so the text now starts at the <. Nothing in it tells of an include:
  // the lexer must remember that from the first call.
  j = analyseur.Decouper(source.substr(9), true);
  EXPECT_EQ(j.nature, Nature::Litteral);
  EXPECT_TRUE(j.entete);
  // All 18 bytes from < to > come as one token, although the name holds a slash, two plus signs
  // and a dot.
  EXPECT_EQ(source.substr(9, j.longueur), "<bits/c++config.h>");
}

// Each piece could go on in more than one way: "1'" may become the number 1'000 or a number before
// a literal, u8 a name or a prefix, "." a number or punctuation, "%" a directive's %: or the
// operator %=.
TEST(Lexique, RienNEstCoupeQuandLaSuiteDecide) {
  // Without the end of the text, these pieces wait for more.
  for (const char* debut : {"abc", "12", "1'", "/\\\n", "u8", "R\"ab", ".", "%"}) {
    // A new lexer for each piece, so that each one stands at the start of a text and nothing is
    // left over from the piece before.
    AnalyseurCpp analyseur;
    // A length of zero asks for more text. The next call gives the same lexer the same bytes, so
    // the refusal must not have spoilt its state.
    EXPECT_EQ(analyseur.Decouper(debut, false).longueur, 0u) << debut;
    // Once told that the text ends, the lexer must settle for some token, or loops like those
    // above could not move on.
    EXPECT_GT(analyseur.Decouper(debut, true).longueur, 0u) << debut;
  }
}

}  // namespace
