// The widths and values that code built elsewhere relies on.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <thread>

#include "plateforme/plateforme.h"
#include "shared/contrat.h"

TEST(Types, LargeursWindowsSur64Bits) {
  EXPECT_EQ(sizeof(BYTE), 1u);
  EXPECT_EQ(sizeof(WORD), 2u);
  EXPECT_EQ(sizeof(DWORD), 4u);
  EXPECT_EQ(sizeof(LONG), 4u);
  EXPECT_EQ(sizeof(HRESULT), 4u);
  EXPECT_EQ(sizeof(BOOL), 4u);
  EXPECT_EQ(sizeof(OLECHAR), 2u);
  EXPECT_EQ(sizeof(HANDLE), sizeof(void*));
  EXPECT_EQ(sizeof(GUID), 16u);
  EXPECT_EQ(offsetof(GUID, Data4), 8u);
}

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
  DWORD autre = 1;
  std::thread([&] { autre = GetLastError(); }).join();
  EXPECT_EQ(autre, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}
