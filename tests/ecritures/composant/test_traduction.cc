// The character translator of Ecritures.so through the C view of the
// contract: each code point's text, the points refused, and the agreement
// with Oustrane's byte translator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ModuleEcritures.h"
#include "appels_c.h"
#include "shared/contrat.h"

namespace essai {
namespace {

const std::string kOustrane = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/Oustrane.so";
constexpr BYTE kMotif = 0xA5;

// A record whose every byte is kMotif, so that what a call wrote shows.
TexteHtml RecordMarque() {
  TexteHtml texte;
  std::memset(&texte, kMotif, sizeof texte);
  return texte;
}

std::string Texte(const TexteHtml& t) {
  return std::string(reinterpret_cast<const char*>(t.caracteres), t.longueur);
}

class TraductionEcritures : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Pret());
    void* fabrique = nullptr;
    ASSERT_EQ(module.GetClassObject(CLSID_TraductionUnicodeHtml, IID_IClassFactory, &fabrique),
              S_OK);
    ASSERT_EQ(AppelCreateInstance(fabrique, nullptr, &IID_ITraductionUnicodeHtml, &traduction),
              S_OK);
    AppelRelease(fabrique);
  }
  void TearDown() override {
    if (traduction != nullptr) {
      EXPECT_EQ(AppelRelease(traduction), 0u);
    }
  }
  // The text of point; the record's bytes past the text must keep the mark.
  std::string Traduire(DWORD point) {
    TexteHtml texte = RecordMarque();
    EXPECT_EQ(AppelTraduire(traduction, point, &texte), S_OK) << point;
    EXPECT_LE(texte.longueur, sizeof texte.caracteres);
    for (DWORD i = texte.longueur; i < sizeof texte.caracteres; ++i) {
      EXPECT_EQ(texte.caracteres[i], kMotif) << "byte " << i << " of U+" << std::hex << point;
    }
    return Texte(texte);
  }

  ModuleEcritures module;
  void* traduction = nullptr;
};

TEST_F(TraductionEcritures, ChaquePointDeCodeDonneSonTexte) {
  struct Cas {
    DWORD point;
    std::string texte;
  };
  const Cas cas[] = {
      // ASCII: the mark-up bytes as entities, the others as themselves.
      {0x00, std::string(1, '\0')},
      {0x09, "\t"},
      {0x0A, "\n"},
      {'"', "\""},
      {'&', "&amp;"},
      {'\'', "'"},
      {'<', "&lt;"},
      {'>', "&gt;"},
      {'A', "A"},
      {0x7F, "\x7F"},
      // From U+0080: Oustrane's entity for the Windows-1252 byte, else a
      // decimal reference.
      {0x80, "&#128;"},
      {0x81, "&#129;"},
      {0x8D, "&#141;"},
      {0x9F, "&#159;"},
      {0xA0, "&#160;"},
      {0xAB, "&laquo;"},
      {0xBB, "&raquo;"},
      {0xC0, "&Agrave;"},
      {0xC9, "&Eacute;"},
      {0xDC, "&Uuml;"},
      {0xE9, "&eacute;"},
      {0xFC, "&uuml;"},
      {0xFF, "&#255;"},
      {0x100, "&#256;"},
      {0x3B1, "&#945;"},
      {0x7FF, "&#2047;"},
      {0x800, "&#2048;"},
      {0x4E2D, "&#20013;"},
      {0xD7FF, "&#55295;"},
      {0xE000, "&#57344;"},
      {0xFFFD, "&#65533;"},
      {0xFFFF, "&#65535;"},
      {0x10000, "&#65536;"},
      {0x1F600, "&#128512;"},
      {0x10FFFF, "&#1114111;"},
  };
  for (const Cas& c : cas) EXPECT_EQ(Traduire(c.point), c.texte) << "U+" << std::hex << c.point;
}

// Windows-1252 gives these characters bytes 0x80 to 0x9F, for which
// Oustrane's table has no entity: each is a decimal reference.
TEST_F(TraductionEcritures, LesCaracteresWindows1252De0x80A0x9FSontNumeriques) {
  const DWORD points[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
                          0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                          0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (DWORD p : points) EXPECT_EQ(Traduire(p), "&#" + std::to_string(p) + ";");
  EXPECT_EQ(Traduire(0x20AC), "&#8364;");
  EXPECT_EQ(Traduire(0x2014), "&#8212;");
}

TEST_F(TraductionEcritures, SubstitutsPointsAuDelaDuDernierEtEnregistrementNulRefuses) {
  const DWORD refuses[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000, 0x7FFFFFFF, 0xFFFFFFFF};
  for (DWORD p : refuses) {
    TexteHtml texte = RecordMarque();
    const TexteHtml avant = texte;
    EXPECT_EQ(AppelTraduire(traduction, p, &texte), E_INVALIDARG) << std::hex << p;
    EXPECT_EQ(std::memcmp(&texte, &avant, sizeof texte), 0) << "record touched for " << p;
  }
  EXPECT_EQ(AppelTraduire(traduction, 'A', nullptr), E_INVALIDARG);
  EXPECT_EQ(AppelTraduire(traduction, 0xE9, nullptr), E_INVALIDARG);
}

// Below U+0080 the text is the one Oustrane's byte translator gives that
// byte; from U+00A0 to U+00FF (the same bytes in Windows-1252) an entity of
// Oustrane's where it gives one, else the decimal reference.
TEST_F(TraductionEcritures, SAccordeAvecLeTraducteurDOctetsDOustraneSurChaqueOctet) {
  HMODULE oustrane = LoadLibraryA(kOustrane.c_str());
  ASSERT_NE(oustrane, nullptr);
  auto obtenir =
      reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(oustrane, "DllGetClassObject"));
  ASSERT_NE(obtenir, nullptr);
  void* fabrique = nullptr;
  ASSERT_EQ(obtenir(CLSID_TraductionAsciiHtml, IID_IClassFactory, &fabrique), S_OK);
  void* p = nullptr;
  ASSERT_EQ(AppelCreateInstance(fabrique, nullptr, &IID_ITraductionAsciiHtml, &p), S_OK);
  AppelRelease(fabrique);
  auto* octets = static_cast<ITraductionAsciiHtml*>(p);
  int entites = 0;
  for (DWORD b = 0; b < 256; ++b) {
    if (b >= 0x80 && b < 0xA0) continue;
    TexteHtml t{};
    ASSERT_EQ(octets->Traduire(static_cast<BYTE>(b), &t), S_OK);
    const std::string deOustrane = Texte(t);
    const bool entite = b >= 0x80 && !deOustrane.empty();
    entites += entite ? 1 : 0;
    const std::string attendu = b < 0x80 || entite ? deOustrane : "&#" + std::to_string(b) + ";";
    EXPECT_EQ(Traduire(b), attendu) << "U+" << std::hex << b;
  }
  EXPECT_EQ(entites, 26);
  octets->Release();
  FreeLibrary(oustrane);
}

}  // namespace
}  // namespace essai
