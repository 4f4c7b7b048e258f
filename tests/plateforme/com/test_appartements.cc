// Apartments: entering, entering again, the other model, and leaving.
#include <gtest/gtest.h>

#include <thread>

#include "plateforme/com.h"
#include "shared/contrat.h"

namespace {

// Runs `corps` on a fresh thread, so that each case starts outside COM.
template <typename F>
void SurUnFil(F corps) {
  std::thread(corps).join();
}

TEST(Appartements, MemeModeleDonneSFalseEtLAutreEstRefuse) {
  struct Cas {
    DWORD premier;
    DWORD second;
  } cas[] = {
      {COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED},
      {COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED},
  };
  for (const auto& c : cas) {
    SurUnFil([&] {
      EXPECT_EQ(CoInitializeEx(nullptr, c.premier), S_OK);
      EXPECT_EQ(CoInitializeEx(nullptr, c.premier | COINIT_DISABLE_OLE1DDE), S_FALSE);
      EXPECT_EQ(CoInitializeEx(nullptr, c.second), RPC_E_CHANGED_MODE);
      // Two successes, two CoUninitialize; the refusal owes none.
      CoUninitialize();
      EXPECT_EQ(CoInitializeEx(nullptr, c.second), RPC_E_CHANGED_MODE);
      CoUninitialize();
      // Out of COM: any model may be chosen again.
      EXPECT_EQ(CoInitializeEx(nullptr, c.second), S_OK);
      CoUninitialize();
      // An unbalanced extra call does nothing.
      CoUninitialize();
      EXPECT_EQ(CoInitializeEx(nullptr, c.premier), S_OK);
      CoUninitialize();
    });
  }
}

TEST(Appartements, ChaqueFilALeSien) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  SurUnFil([] {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  });
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
}

TEST(Appartements, MauvaisArgumentsRefusesSansRienOuvrir) {
  SurUnFil([] {
    int reserve = 0;
    EXPECT_EQ(CoInitializeEx(&reserve, COINIT_MULTITHREADED), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    // Still outside COM.
    void* objet = &objet;
    EXPECT_EQ(CoCreateInstance(CLSID_ValidationMotsCles, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, &objet),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(objet, nullptr);
  });
}

TEST(Appartements, CreationHorsDuRuntimeRefusee) {
  SurUnFil([] {
    void* objet = &objet;
    EXPECT_EQ(CoGetClassObject(CLSID_ValidationMotsCles, CLSCTX_INPROC_SERVER, nullptr,
                               IID_IClassFactory, &objet),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(objet, nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_ValidationMotsCles, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, nullptr),
              E_POINTER);
    // Left again, the thread is outside once more.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
    objet = &objet;
    EXPECT_EQ(CoCreateInstance(CLSID_ValidationMotsCles, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IUnknown, &objet),
              CO_E_NOTINITIALIZED);
    EXPECT_EQ(objet, nullptr);
  });
}

}  // namespace
