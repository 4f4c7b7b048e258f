// The values that code built elsewhere relies on. The widths and the
// record's layout are checked as the headers compile, in C++ here and in C
// (entetes_c.c): plateforme/types.h, shared/contrat.h.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "plateforme/plateforme.h"
#include "shared/contrat.h"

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

TEST(DerniereErreur, EstPropreAChaqueFil) {
  SetLastError(ERROR_INVALID_HANDLE);
  // Starts at 1 so that reading ERROR_SUCCESS, which is 0, proves the thread stored its own
  // answer.
  DWORD autre = 1;
  std::thread([&] { autre = GetLastError(); }).join();
  EXPECT_EQ(autre, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
