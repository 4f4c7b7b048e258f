// Identifier texts, the task allocator and identifier comparison.
#include <gtest/gtest.h>

#include <string>

#include "plateforme/com.h"
#include "shared/contrat.h"

namespace {

// Checks GUID texts by round trip: a GUID is written as text, compared with an exact literal, then
// parsed back and compared as a GUID. The helper here copies the text into a string and frees the
// task-allocated original, so the tests that use it hold no memory to release. The remaining tests
// cover refused input, comparison and the allocator those texts come from.
std::u16string EnTexte(const GUID& guid) {
  LPOLESTR texte = nullptr;
  EXPECT_EQ(StringFromCLSID(guid, &texte), S_OK);
  // Copy before the free below; a null text becomes an empty string, so a failed conversion is
  // reported without a crash.
  std::u16string copie = texte ? std::u16string(texte) : std::u16string();
  CoTaskMemFree(texte);
  return copie;
}

TEST(TexteGuid, GroupesEnMajusculesEntreAccolades) {
  EXPECT_EQ(EnTexte(CLSID_ValidationMotsCles), u"{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}");
  EXPECT_EQ(EnTexte(IID_IUnknown), u"{00000000-0000-0000-C000-000000000046}");
  EXPECT_EQ(EnTexte(IID_IClassFactory), u"{00000001-0000-0000-C000-000000000046}");
  EXPECT_EQ(EnTexte(GUID_NULL), u"{00000000-0000-0000-0000-000000000000}");
  // Every field at its maximum shows a byte widened with its sign, which would print more than two
  // digits.
  const GUID plein = {
      0xFFFFFFFFu, 0xFFFFu, 0xFFFFu, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  EXPECT_EQ(EnTexte(plein), u"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}");
  EXPECT_EQ(StringFromCLSID(GUID_NULL, nullptr), E_INVALIDARG);
}

TEST(TexteGuid, Guid2ExigeLaPlaceDuZeroFinal) {
  OLECHAR tampon[40];
  for (auto& c : tampon) c = u'#';
  // The text takes 38 characters: 32 digits, 4 hyphens and 2 braces. With the final zero it needs
  // 39, so 38 must return 0 and leave the buffer alone.
  EXPECT_EQ(StringFromGUID2(CLSID_TraductionAsciiHtml, tampon, 38), 0);
  EXPECT_EQ(tampon[0], u'#');
  EXPECT_EQ(StringFromGUID2(CLSID_TraductionAsciiHtml, tampon, 39), 39);
  EXPECT_EQ(std::u16string(tampon), u"{2780ACD9-1CC9-4691-A8E7-191B2DA7DB41}");
  // The zero sits at index 38, so this mark proves nothing was written past the stated size.
  EXPECT_EQ(tampon[39], u'#');
  EXPECT_EQ(StringFromGUID2(CLSID_TraductionAsciiHtml, nullptr, 39), 0);
}

TEST(TexteGuid, RelitCeQuIlEcritDansLesDeuxCasses) {
  for (const GUID& guid : {CLSID_ValidationMotsCles, CLSID_TraductionAsciiHtml,
                           IID_IValidationMotsCles, IID_IUnknown, GUID_NULL}) {
    std::u16string texte = EnTexte(guid);
    GUID lu = GUID_NULL;
    ASSERT_EQ(CLSIDFromString(texte.c_str(), &lu), S_OK);
    EXPECT_TRUE(IsEqualGUID(lu, guid));
  }
  GUID lu = GUID_NULL;
  ASSERT_EQ(CLSIDFromString(u"{6eee9b9d-db12-4556-aad3-f1278ef4a449}", &lu), S_OK);
  EXPECT_TRUE(IsEqualGUID(lu, CLSID_ValidationMotsCles));
}

TEST(TexteGuid, TexteInvalideRefuseSansToucherLaCible) {
  const char16_t* mauvais[] = {
      u"",
      u"{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449",    // no closing brace
      u"6EEE9B9D-DB12-4556-AAD3-F1278EF4A449",     // no braces
      u"{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}x",  // text after
      u"{6EEE9B9D-DB12-4556-AAD3F-1278EF4A449}",   // hyphen out of place
      u"{6EEE9B9G-DB12-4556-AAD3-F1278EF4A449}",   // not a digit
      u"{ 6EE9B9D-DB12-4556-AAD3-F1278EF4A449}",
      u"{6EEE9B9D-DB12-4556-AAD3-F1278EF4A44}",  // one digit short
      u"Composant.Interne.ValidationMotsCles",
  };
  for (const char16_t* texte : mauvais) {
    // Starts from a non-null GUID so that clearing the target on failure would show as well as a
    // partial parse.
    GUID lu = IID_IUnknown;
    EXPECT_EQ(CLSIDFromString(texte, &lu), CO_E_CLASSSTRING);
    EXPECT_TRUE(IsEqualGUID(lu, IID_IUnknown));
  }
  GUID lu;
  EXPECT_EQ(CLSIDFromString(nullptr, &lu), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{00000000-0000-0000-C000-000000000046}", nullptr), E_INVALIDARG);
}

TEST(Identifiants, ComparentLesSeizeOctets) {
  GUID presque = IID_IUnknown;
  // Flips the lowest bit of the last byte, 0x46 to 0x47, so a comparison that stops early would
  // fail here.
  presque.Data4[7] ^= 1;
  EXPECT_FALSE(IsEqualGUID(presque, IID_IUnknown));
  EXPECT_FALSE(IsEqualGUID(IID_IUnknown, IID_IClassFactory));
  EXPECT_TRUE(IsEqualGUID(IID_IUnknown, IID_IUnknown));
}

TEST(MemoireTache, ZeroOctetDonneUnBlocEtNulSeLibereSansBruit) {
  void* vide = CoTaskMemAlloc(0);
  // Both blocks are live at once, so their addresses must differ.
  void* autre = CoTaskMemAlloc(0);
  EXPECT_NE(vide, nullptr);
  EXPECT_NE(vide, autre);
  CoTaskMemFree(vide);
  CoTaskMemFree(autre);
  CoTaskMemFree(nullptr);
  auto* bloc = static_cast<char*>(CoTaskMemAlloc(100));
  ASSERT_NE(bloc, nullptr);
  bloc[99] = 1;
  CoTaskMemFree(bloc);
}

}  // namespace
