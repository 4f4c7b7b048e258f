// The renderer of the page's options against in-process stand-ins for the
// components: the mark-up of each kind in both styles, the keywords of
// C++23 under --syntaxe, the line numbers, what a page of today replaces,
// and the same body whatever the pieces the text arrives in.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "client/Balisage.h"
#include "client/Rendu.h"
#include "client/support/ComposantsFactices.h"

namespace {

using essai::TraducteurFactice;
using essai::TraducteurUnicodeFactice;
using essai::ValidateurFactice;

// The interface a stand-in translator offers, which Rendu is made for.
template <class Traducteur>
struct InterfaceDe {
  using Type = ITraductionAsciiHtml;
};
template <>
struct InterfaceDe<TraducteurUnicodeFactice> {
  using Type = ITraductionUnicodeHtml;
};

OptionsRendu Options(bool lignes, bool syntaxe, bool html5, unsigned largeur = 1) {
  OptionsRendu o;
  o.lignes = lignes;
  o.syntaxe = syntaxe;
  o.html5 = html5;
  o.largeur = largeur;
  return o;
}

// The body of source, all of it given at once, with the validator the
// processing thread asks under these options.
template <class Traducteur = TraducteurFactice>
std::string Corps(const OptionsRendu& options, const std::string& source) {
  ValidateurFactice validateur(options.syntaxe ? ValidateurFactice::MotsClesCpp23()
                                               : ValidateurFactice::MotsCles());
  Traducteur traducteur;
  Rendu<typename InterfaceDe<Traducteur>::Type> rendu(options, &validateur, &traducteur);
  TexteEnAttente attente(source);
  std::string corps;
  while (!attente.Vide()) corps += rendu.Couper(attente, true);
  return corps;
}

struct Cas {
  const char* nom;
  OptionsRendu options;
  std::string source;
  std::string corps;
};

void PrintTo(const Cas& c, std::ostream* os) { *os << c.nom; }

class Rendus : public ::testing::TestWithParam<Cas> {};

TEST_P(Rendus, CorpsAttendu) {
  EXPECT_EQ(Corps(GetParam().options, GetParam().source), GetParam().corps);
}

INSTANTIATE_TEST_SUITE_P(
    Cas, Rendus,
    ::testing::Values(
        Cas{"SyntaxeAuxCouleursDeLaPage", Options(false, true, false), "int x = 0; // if\n",
            "<font color=#ff6633>int</font> x = <font color=#800080>0</font>; "
            "<font color=#008000>// if</font>\n"},
        Cas{"CommentaireFermeAvantChaqueSaut", Options(false, true, false), "/* a\n b */ c\n",
            "<font color=#008000>/* a</font>\n<font color=#008000> b */</font> c\n"},
        Cas{"EpissureDansUnLitteral", Options(false, true, false), "\"a\\\nb\"\n",
            "<font color=#a31515>\"a\\</font>\n<font color=#a31515>b\"</font>\n"},
        Cas{"DirectiveEtNomDEntete", Options(false, true, false), "#include <a.h>\n",
            "<font color=Blue>#include </font><font color=#a31515>&lt;a.h&gt;</font>\n"},
        Cas{"MotsClesDeCpp23", Options(false, true, false), "constexpr auto p = nullptr;\n",
            "<font color=#ff6633>constexpr</font> <font color=#ff6633>auto</font> p = "
            "<font color=#ff6633>nullptr</font>;\n"},
        Cas{"LeValidateurVoitLeNomRendu", Options(false, true, false), "\xE9t\xE9 import\n",
            "&eacute;t&eacute; import\n"},
        Cas{"LignesSansSyntaxe", Options(true, false, false, 3), "a\n\nif\n",
            "<font color=#767676 id=L1>  1 </font>a\n"
            "<font color=#767676 id=L2>  2 </font>\n"
            "<font color=#767676 id=L3>  3 </font><font color=#ff6633>if</font>\n"},
        Cas{"LignesDansUnCommentaire", Options(true, true, false), "/* a\nb */\n",
            "<font color=#767676 id=L1>1 </font><font color=#008000>/* a</font>\n"
            "<font color=#767676 id=L2>2 </font><font color=#008000>b */</font>\n"},
        Cas{"NumeroPlusLargeQueLaLargeur", Options(true, false, false, 1), "\n\n\n\n\n\n\n\n\nx\n",
            "<font color=#767676 id=L1>1 </font>\n<font color=#767676 id=L2>2 </font>\n"
            "<font color=#767676 id=L3>3 </font>\n<font color=#767676 id=L4>4 </font>\n"
            "<font color=#767676 id=L5>5 </font>\n<font color=#767676 id=L6>6 </font>\n"
            "<font color=#767676 id=L7>7 </font>\n<font color=#767676 id=L8>8 </font>\n"
            "<font color=#767676 id=L9>9 </font>\n<font color=#767676 id=L10>10 </font>x\n"},
        Cas{"DerniereLigneSansSaut", Options(true, false, false), "a",
            "<font color=#767676 id=L1>1 </font>a"},
        Cas{"SourceVide", Options(true, true, true), "", ""},
        Cas{"Html5AvecSyntaxe", Options(false, true, true), "#define X 1\n",
            "<span class=\"directive\">#define X </span><span class=\"nombre\">1</span>\n"},
        Cas{"Html5SansSyntaxe", Options(false, false, true), "#if x\n",
            "<span class=\"directive\">#if</span> x\n"},
        Cas{"Html5AvecLignes", Options(true, false, true, 2), "x\n",
            "<span class=\"ligne\" id=\"L1\"> 1 </span>x\n"},
        Cas{"Html5RemplaceLesCaracteresDeControle", Options(false, false, true), "a\x01\x0B\x7F\n",
            "a&#9217;&#9227;&#9249;\n"},
        Cas{"Html5RemplaceLesControlesDUnCommentaire", Options(false, true, true), "// \x1B[0m\n",
            "<span class=\"commentaire\">// &#9243;[0m</span>\n"}),
    [](const ::testing::TestParamInfo<Cas>& info) { return info.param.nom; });

// The translator of characters writes references; a page of today keeps
// those it may hold.
TEST(RenduUtf8, Html5RemplaceLesReferencesInterdites) {
  EXPECT_EQ(Corps<TraducteurUnicodeFactice>(Options(false, true, true),
                                            "// \xC2\x85 \xC3\xA9 \xE2\x80\x94 \xEF\xB7\x90\n"),
            "<span class=\"commentaire\">// &#65533; &eacute; &#8212; &#65533;</span>\n");
  EXPECT_EQ(Corps<TraducteurUnicodeFactice>(Options(false, true, false), "// \xC2\x85\n"),
            "<font color=#008000>// &#133;</font>\n")
      << "the default page's mark-up keeps the references";
}

std::string Lire(const std::string& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  std::ostringstream texte;
  texte << flux.rdbuf();
  return texte.str();
}

// The body when the text comes `lignes` lines at a time, as the reader
// hands it on, each time cut as far as it can be before more arrives.
template <class Traducteur>
std::string CorpsParLignes(const OptionsRendu& options, const std::string& source, size_t lignes) {
  ValidateurFactice validateur(ValidateurFactice::MotsClesCpp23());
  Traducteur traducteur;
  Rendu<typename InterfaceDe<Traducteur>::Type> rendu(options, &validateur, &traducteur);
  TexteEnAttente attente;
  std::string corps;
  for (size_t i = 0; i < source.size();) {
    size_t bout = i;
    for (size_t n = 0; n < lignes && bout < source.size(); ++n) bout = source.find('\n', bout) + 1;
    attente.Ajouter(std::string_view(source).substr(i, bout - i));
    i = bout;
    for (size_t avant = 0; !attente.Vide() && attente.Taille() != avant;) {
      avant = attente.Taille();
      corps += rendu.Couper(attente, false);
    }
  }
  while (!attente.Vide()) corps += rendu.Couper(attente, true);
  return corps;
}

// Whatever the lines that arrive together, the body is the same: no piece
// needs the text after its line to be told, and every colour closes before
// a line feed, so a piece cut where the text ended renders as it would
// have whole.
TEST(RenduParLignes, MemeCorpsQuelQueSoitLeNombreDeLignesArrivees) {
  for (const char* chemin :
       {"/exemples/moyenne.cpp", "/tests/client/syntaxe/test_analyse_lexicale.cc",
        "/client/AnalyseLexicale.cc"}) {
    const std::string source = Lire(std::string(QUELVAR_REPERTOIRE_SOURCES) + chemin);
    ASSERT_FALSE(source.empty()) << chemin;
    ASSERT_EQ(source.back(), '\n');
    for (const OptionsRendu& options :
         {Options(true, true, true, 4), Options(false, true, false)}) {
      const std::string entier = Corps(options, source);
      for (size_t lignes : {1, 2, 5}) {
        EXPECT_EQ(CorpsParLignes<TraducteurFactice>(options, source, lignes), entier)
            << chemin << ", " << lignes << " lines at a time";
      }
      EXPECT_EQ(CorpsParLignes<TraducteurUnicodeFactice>(options, source, 1),
                Corps<TraducteurUnicodeFactice>(options, source))
          << chemin;
    }
  }
}

}  // namespace

// Every byte value at every place of a word and of a tail: the first one
// whose rendering a page of today may change is found, and no other.
TEST(TexteSain, ChaqueOctetAChaquePlace) {
  for (bool references : {false, true}) {
    for (int octet = 0; octet < 256; ++octet) {
      const bool change =
          (octet < 0x20 && octet != '\t' && octet != '\n' && octet != '\f' && octet != '\r') ||
          octet == 0x7F || (references && octet >= 0x80);
      for (size_t place = 0; place < 19; ++place) {
        std::string texte(19, 'a');
        texte[place] = static_cast<char>(octet);
        for (size_t debut : {size_t{0}, size_t{3}}) {
          // Past the byte, the first one found is the one at the place.
          const size_t attendu = change && place >= debut ? place : texte.size();
          ASSERT_EQ(FinDuTexteSain(texte, debut, references), attendu)
              << "byte " << octet << " at " << place << " from " << debut;
        }
      }
    }
  }
}
