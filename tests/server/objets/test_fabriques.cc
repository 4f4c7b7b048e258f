// DllGetClassObject, the factories, LockServer and DllCanUnloadNow.
#include <gtest/gtest.h>

#include "essai_serveur.h"
#include "memoire.h"

namespace essai {
namespace {

TEST(DllCanUnloadNow, VraiDesLeChargement) {
  // Asked before this test creates anything: S_OK goes with a module count of exactly zero.
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(CompteModule(), 0);
}

TEST(DllGetClassObject, DonneLaSeuleReferencePourLesDeuxIdentifiantsDeFabrique) {
  for (const CLSID* clsid : {&CLSID_ValidationMotsCles, &CLSID_TraductionAsciiHtml}) {
    // Either interface can be asked for first, with no need to go through IUnknown to reach
    // IClassFactory.
    for (const IID* iid : {&IID_IUnknown, &IID_IClassFactory}) {
      void* p = nullptr;
      ASSERT_EQ(DllGetClassObject(*clsid, *iid, &p), S_OK);
      ASSERT_NE(p, nullptr);
      // Held only as a factory: the module may still be unloaded.
      EXPECT_EQ(DllCanUnloadNow(), S_OK);
      // The cast holds for both identifiers because IClassFactory derives from IUnknown. A result
      // of 0 shows that the call handed over exactly one reference, owned by the caller.
      EXPECT_EQ(static_cast<IUnknown*>(p)->Release(), 0u);
    }
  }
}

TEST(DllGetClassObject, CasDEchec) {
  struct Cas {
    const char* quoi;
    const CLSID* clsid;
    const IID* iid;
    HRESULT attendu;
    // An unknown class leaves the caller's pointer as it was, while a known class asked for an
    // unsupported interface sets it to null.
    void* sortie;  // what *ppv holds afterwards
  };
  const Cas cas[] = {
      {"other class", &kIidInconnu, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE, kSentinelle},
      {"interface id as class", &IID_IValidationMotsCles, &IID_IClassFactory,
       CLASS_E_CLASSNOTAVAILABLE, kSentinelle},
      {"component interface", &CLSID_ValidationMotsCles, &IID_IValidationMotsCles, E_NOINTERFACE,
       nullptr},
      {"other component's interface", &CLSID_TraductionAsciiHtml, &IID_IValidationMotsCles,
       E_NOINTERFACE, nullptr},
      {"unknown interface", &CLSID_TraductionAsciiHtml, &kIidInconnu, E_NOINTERFACE, nullptr},
  };
  for (const Cas& c : cas) {
    // Starting from the sentinel rather than null tells an output that was cleared from one that
    // was never written.
    void* p = kSentinelle;
    EXPECT_EQ(DllGetClassObject(*c.clsid, *c.iid, &p), c.attendu) << c.quoi;
    EXPECT_EQ(p, c.sortie) << c.quoi;
  }
  EXPECT_EQ(DllGetClassObject(CLSID_ValidationMotsCles, IID_IClassFactory, nullptr), E_POINTER);
  // None of the refused calls may leave a count behind, or the module could no longer be unloaded.
  EXPECT_EQ(CompteModule(), 0);
}

TEST(DllGetClassObject, EchecDAllocationDeLaFabrique) {
  void* p = kSentinelle;
  {
    // The inner block confines the memory shortage to this one call; p is checked after it ends.
    MemoireEpuisee epuisee;
    EXPECT_EQ(DllGetClassObject(CLSID_ValidationMotsCles, IID_IClassFactory, &p), E_OUTOFMEMORY);
  }
  EXPECT_EQ(p, kSentinelle);
}

TEST(Fabrique, QueryInterfaceNeRepondQuASesDeuxIdentifiants) {
  IClassFactory* fabrique = Fabrique(CLSID_TraductionAsciiHtml);
  ASSERT_NE(fabrique, nullptr);
  void* inconnu = nullptr;
  void* classe = nullptr;
  ASSERT_EQ(fabrique->QueryInterface(IID_IUnknown, &inconnu), S_OK);
  ASSERT_EQ(fabrique->QueryInterface(IID_IClassFactory, &classe), S_OK);
  // Both answers are the same pointer as the factory, so the three references share one counter
  // and can all be released through it.
  EXPECT_EQ(inconnu, classe);
  EXPECT_EQ(inconnu, fabrique);
  for (const IID* iid : {&IID_ITraductionAsciiHtml, &IID_IValidationMotsCles, &kIidInconnu}) {
    void* p = kSentinelle;
    EXPECT_EQ(fabrique->QueryInterface(*iid, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
  }
  EXPECT_EQ(fabrique->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // Three references: creation and the two answers.
  EXPECT_EQ(fabrique->Release(), 2u);
  EXPECT_EQ(fabrique->Release(), 1u);
  EXPECT_EQ(fabrique->Release(), 0u);
}

TEST(LockServer, RetientLeModuleJusquAuRetour) {
  IClassFactory* fabrique = Fabrique(CLSID_ValidationMotsCles);
  ASSERT_NE(fabrique, nullptr);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  EXPECT_EQ(fabrique->LockServer(TRUE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // Locks nest: the count goes 1, 2, then back to 1, which still holds the module; only the second
  // unlock brings it to 0.
  EXPECT_EQ(fabrique->LockServer(TRUE), S_OK);
  EXPECT_EQ(fabrique->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  EXPECT_EQ(fabrique->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  // The lock outlives the factory that took it.
  EXPECT_EQ(fabrique->LockServer(TRUE), S_OK);
  EXPECT_EQ(fabrique->Release(), 0u);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // The lock belongs to the module, not to a factory, so a factory of the other class can undo it.
  IClassFactory* autre = Fabrique(CLSID_TraductionAsciiHtml);
  EXPECT_EQ(autre->LockServer(FALSE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  autre->Release();
}

TEST(LockServer, DeverrouillageEnTropLaisseLeCompteNegatif) {
  IClassFactory* fabrique = Fabrique(CLSID_ValidationMotsCles);
  ASSERT_NE(fabrique, nullptr);
  EXPECT_EQ(fabrique->LockServer(FALSE), S_OK);
  // Nothing clamps the count at zero: 0 minus 1 gives -1, and any nonzero count, even a negative
  // one, answers S_FALSE.
  EXPECT_EQ(CompteModule(), -1);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
  // Brings the shared count from -1 back to 0, so that later tests in the same process do not
  // inherit the imbalance.
  EXPECT_EQ(fabrique->LockServer(TRUE), S_OK);
  EXPECT_EQ(DllCanUnloadNow(), S_OK);
  fabrique->Release();
}

}  // namespace
}  // namespace essai
