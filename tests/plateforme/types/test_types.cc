// The widths and values that code built elsewhere relies on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "plateforme/plateforme.h"
#include "shared/contrat.h"

// One row per width: what is measured, its value here, the value code
// built elsewhere expects.
struct Largeur {
  const char* nom;
  size_t mesure;
  size_t attendue;
};

// The # keeps the source text of the expression, so a failing row prints sizeof(LONG), say, next
// to the two numbers.
#define LARGEUR(expression, attendue) \
  Largeur { #expression, expression, attendue }

TEST(Types, LargeursWindowsSur64Bits) {
  // long is 8 bytes on 64-bit Linux, so LONG and DWORD cannot simply be long there. Data4 at 8
  // means 4 + 2 + 2 bytes before it, without padding.
  const Largeur largeurs[] = {
      LARGEUR(sizeof(BYTE), 1),    LARGEUR(sizeof(WORD), 2),
      LARGEUR(sizeof(DWORD), 4),   LARGEUR(sizeof(LONG), 4),
      LARGEUR(sizeof(HRESULT), 4), LARGEUR(sizeof(BOOL), 4),
      LARGEUR(sizeof(OLECHAR), 2), LARGEUR(sizeof(HANDLE), sizeof(void*)),
      LARGEUR(sizeof(GUID), 16),   LARGEUR(offsetof(GUID, Data4), 8),
  };
  for (const Largeur& l : largeurs) EXPECT_EQ(l.mesure, l.attendue) << l.nom;
}

// The 32-bit value 0x80000000 is negative, so widening it fills the upper half with ones; a
// zero-extended handle would be 0x0000000080000000 and fail here.
TEST(Types, HkeyClassesRootEtenduParLeSigne) {
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HKEY_CLASSES_ROOT), UINT64_C(0xFFFFFFFF80000000));
}

TEST(Types, CodesDeResultatNegatifsPourLesEchecs) {
  EXPECT_TRUE(FAILED(E_NOINTERFACE));
  EXPECT_TRUE(FAILED(REGDB_E_CLASSNOTREG));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_EQ(static_cast<uint32_t>(E_INVALIDARG), 0x80070057u);
  EXPECT_EQ(static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), 0x80070002u);
}

TEST(Types, DispositionDeLEnregistrementTexteHtml) {
  EXPECT_EQ(sizeof(TexteHtml), 68u);
  EXPECT_EQ(offsetof(TexteHtml, longueur), 64u);
}

TEST(DerniereErreur, EstPropreAChaqueFil) {
  SetLastError(ERROR_INVALID_HANDLE);
  // Starts at 1 so that reading ERROR_SUCCESS, which is 0, proves the thread stored its own
  // answer.
  DWORD autre = 1;
  std::thread([&] { autre = GetLastError(); }).join();
  EXPECT_EQ(autre, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
