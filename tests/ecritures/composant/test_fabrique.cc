// The class factory of Ecritures.so and its module counts, through the C
// view: which classes and interfaces it gives, aggregation refused, the
// reference counts, and DllCanUnloadNow while objects and locks live.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ModuleEcritures.h"
#include "appels_c.h"
#include "shared/contrat.h"
#include "support/Shell.h"

namespace essai {
namespace {

// A non-null value that is never dereferenced. Placed in an out pointer before a call, it tells a
// pointer left untouched (still 0x5A5A) from one the callee set to null.
void* const kSentinelle = reinterpret_cast<void*>(0x5A5A);

class FabriqueEcritures : public testing::Test {
 protected:
  void SetUp() override {
    // Fatal on purpose: googletest skips the test body after a fatal failure in SetUp, so no test
    // calls into a module that did not load.
    ASSERT_TRUE(module.Pret());
    ASSERT_EQ(module.CanUnloadNow(), S_OK) << "a count left by an earlier test";
  }
  // The caller owns the one reference returned and must release it, or the closing CanUnloadNow
  // check fails. A failed request is recorded without stopping the test, so callers assert that
  // the pointer is not null before using it.
  void* Fabrique() {
    void* f = nullptr;
    EXPECT_EQ(module.GetClassObject(CLSID_TraductionUnicodeHtml, IID_IClassFactory, &f), S_OK);
    return f;
  }
  ModuleEcritures module;
};

TEST_F(FabriqueEcritures, SeulesSesClassesSontDisponibles) {
  // The last two entries are interface identifiers passed as class identifiers: an interface the
  // module implements must still be refused as a class.
  for (const CLSID* autre : {&CLSID_TraductionAsciiHtml, &CLSID_ValidationMotsCles, &GUID_NULL,
                             static_cast<const CLSID*>(&IID_ITraductionUnicodeHtml),
                             static_cast<const CLSID*>(&IID_IValidationMotsCles)}) {
    void* p = kSentinelle;
    EXPECT_EQ(module.GetClassObject(*autre, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, kSentinelle) << "*ppv written for another class";
  }
  // Each of its two classes' factories makes an object of that class only.
  struct Cas {
    const CLSID* clsid;
    const IID* sienne;
    const IID* autre;
  };
  for (const Cas& c :
       {Cas{&CLSID_TraductionUnicodeHtml, &IID_ITraductionUnicodeHtml, &IID_IValidationMotsCles},
        Cas{&CLSID_ValidationMotsClesCpp23, &IID_IValidationMotsCles,
            &IID_ITraductionUnicodeHtml}}) {
    void* f = nullptr;
    ASSERT_EQ(module.GetClassObject(*c.clsid, IID_IClassFactory, &f), S_OK);
    void* p = kSentinelle;
    // The refusal comes first, on the same factory, so the creation that follows also shows that a
    // refused interface leaves the factory usable.
    EXPECT_EQ(AppelCreateInstance(f, nullptr, c.autre, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(AppelCreateInstance(f, nullptr, c.sienne, &p), S_OK);
    EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "an object lives";
    // Zero after a single release means the object was created with exactly one reference, the
    // caller's.
    EXPECT_EQ(AppelRelease(p), 0u);
    EXPECT_EQ(AppelRelease(f), 0u);
  }
  // Class and interface are both valid here, so the null out pointer alone causes the error.
  EXPECT_EQ(module.GetClassObject(CLSID_TraductionUnicodeHtml, IID_IClassFactory, nullptr),
            E_POINTER);
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST_F(FabriqueEcritures, LaFabriqueNeRepondQuAIUnknownEtIClassFactory) {
  struct Cas {
    const IID* iid;
    HRESULT attendu;
  };
  const Cas cas[] = {{&IID_IUnknown, S_OK},
                     {&IID_IClassFactory, S_OK},
                     {&IID_ITraductionUnicodeHtml, E_NOINTERFACE},
                     {&IID_ITraductionAsciiHtml, E_NOINTERFACE},
                     {&GUID_NULL, E_NOINTERFACE}};
  for (const Cas& c : cas) {
    void* p = kSentinelle;
    EXPECT_EQ(module.GetClassObject(CLSID_TraductionUnicodeHtml, *c.iid, &p), c.attendu);
    if (c.attendu == S_OK) {
      ASSERT_NE(p, nullptr);
      void* q = kSentinelle;
      EXPECT_EQ(AppelQueryInterface(p, &IID_ITraductionUnicodeHtml, &q), E_NOINTERFACE);
      EXPECT_EQ(q, nullptr);
      // The second query raises the count to 2 and yields the same address, so the releases below
      // return 1, then 0. The refused query above added nothing.
      EXPECT_EQ(AppelQueryInterface(p, &IID_IClassFactory, &q), S_OK);
      EXPECT_EQ(q, p);
      EXPECT_EQ(AppelRelease(q), 1u);
      EXPECT_EQ(AppelRelease(p), 0u);
    } else {
      // For a class the module knows, a refused interface overwrites the sentinel with null,
      // whereas an unknown class leaves it as it was.
      EXPECT_EQ(p, nullptr);
    }
  }
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST_F(FabriqueEcritures, AgregationRefusee) {
  void* f = Fabrique();
  ASSERT_NE(f, nullptr);
  void* autre = nullptr;
  // Any live object can serve as the outer one; a factory is at hand. It counts against unloading,
  // so it is released before the last check.
  ASSERT_EQ(module.GetClassObject(CLSID_TraductionUnicodeHtml, IID_IUnknown, &autre), S_OK);
  void* p = kSentinelle;
  // COM lets an aggregated object be asked only for IUnknown at creation, so requesting it here
  // leaves the outer object as the sole ground for refusal.
  EXPECT_EQ(AppelCreateInstance(f, autre, &IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(AppelCreateInstance(f, nullptr, &IID_IUnknown, nullptr), E_POINTER);
  AppelRelease(autre);
  EXPECT_EQ(AppelRelease(f), 0u);
  EXPECT_EQ(module.CanUnloadNow(), S_OK) << "no object left by the refusals";
}

TEST_F(FabriqueEcritures, LeTraducteurNeRepondQuAIUnknownEtASonInterface) {
  void* f = Fabrique();
  ASSERT_NE(f, nullptr);
  struct Cas {
    const IID* iid;
    HRESULT attendu;
  };
  const Cas cas[] = {{&IID_IUnknown, S_OK},
                     {&IID_ITraductionUnicodeHtml, S_OK},
                     {&IID_IClassFactory, E_NOINTERFACE},
                     {&IID_ITraductionAsciiHtml, E_NOINTERFACE},
                     {&IID_IValidationMotsCles, E_NOINTERFACE}};
  for (const Cas& c : cas) {
    void* p = kSentinelle;
    EXPECT_EQ(AppelCreateInstance(f, nullptr, c.iid, &p), c.attendu);
    if (c.attendu != S_OK) {
      EXPECT_EQ(p, nullptr);
      continue;
    }
    ASSERT_NE(p, nullptr);
    // One object under both of its interfaces, each query one reference.
    void* inconnu = nullptr;
    void* interface = nullptr;
    EXPECT_EQ(AppelQueryInterface(p, &IID_IUnknown, &inconnu), S_OK);
    EXPECT_EQ(AppelQueryInterface(p, &IID_ITraductionUnicodeHtml, &interface), S_OK);
    EXPECT_EQ(inconnu, p);
    EXPECT_EQ(interface, p);
    void* q = kSentinelle;
    EXPECT_EQ(AppelQueryInterface(p, &IID_IClassFactory, &q), E_NOINTERFACE);
    EXPECT_EQ(q, nullptr);
    EXPECT_EQ(AppelQueryInterface(p, &IID_IClassFactory, nullptr), E_POINTER);
    // Creation gave one reference and the two successful queries one each, making 3; the two
    // refused queries added none. AddRef therefore returns 4, and the four releases count down to
    // 0.
    EXPECT_EQ(AppelAddRef(p), 4u);
    EXPECT_EQ(AppelRelease(p), 3u);
    EXPECT_EQ(AppelRelease(inconnu), 2u);
    EXPECT_EQ(AppelRelease(interface), 1u);
    EXPECT_EQ(AppelRelease(p), 0u);
  }
  EXPECT_EQ(AppelRelease(f), 0u);
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

TEST_F(FabriqueEcritures, PasDeDechargementTantQuUnObjetOuUnVerrouVit) {
  void* f = Fabrique();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "a factory lives";
  void* t = nullptr;
  ASSERT_EQ(AppelCreateInstance(f, nullptr, &IID_ITraductionUnicodeHtml, &t), S_OK);
  EXPECT_EQ(AppelLockServer(f, TRUE), S_OK);
  EXPECT_EQ(AppelLockServer(f, TRUE), S_OK);
  // Zero although two locks are held: LockServer adds no reference to the factory it is called on.
  EXPECT_EQ(AppelRelease(f), 0u);
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "a translator and two locks live";
  // With the factory already gone, this removes the last object, so only the locks can account for
  // the S_FALSE that follows.
  EXPECT_EQ(AppelRelease(t), 0u);
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "two locks are held";
  // A lock is the module's, not the factory's: another factory gives it back.
  void* g = Fabrique();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(AppelLockServer(g, FALSE), S_OK);
  EXPECT_EQ(AppelLockServer(g, FALSE), S_OK);
  EXPECT_EQ(module.CanUnloadNow(), S_FALSE) << "the second factory lives";
  EXPECT_EQ(AppelRelease(g), 0u);
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

// Threads sharing one translator take and give back references and
// translate at once; every count comes back to where it was.
TEST_F(FabriqueEcritures, LesComptesTiennentSousDesFilsPartageantUnObjet) {
  void* f = Fabrique();
  ASSERT_NE(f, nullptr);
  void* t = nullptr;
  ASSERT_EQ(AppelCreateInstance(f, nullptr, &IID_ITraductionUnicodeHtml, &t), S_OK);
  std::vector<std::thread> fils;
  for (int n = 0; n < 8; ++n) {
    // The threads borrow f and t without owning a reference. The test's own references stay held
    // until after the joins, so no Release inside the loop can bring either count to zero.
    fils.emplace_back([f, t] {
      for (int i = 0; i < 2000; ++i) {
        AppelAddRef(t);
        // Each round has its own output buffer, so the threads share the objects but not the
        // result.
        TexteHtml texte;
        AppelTraduire(t, 0xE9, &texte);
        AppelRelease(t);
        void* autre = nullptr;
        // Creating and releasing an object in each round moves the module's count as well as the
        // object's, while the lock pair below does the same for the locks.
        if (AppelCreateInstance(f, nullptr, &IID_IUnknown, &autre) == S_OK) AppelRelease(autre);
        AppelLockServer(f, TRUE);
        AppelLockServer(f, FALSE);
      }
    });
  }
  // Every thread must finish before the releases below, which give up the references the loops
  // rely on.
  for (std::thread& fil : fils) fil.join();
  // After 8 threads of 2000 balanced rounds, only the creation reference should remain. A lost
  // increment or decrement would show here or in the module's count below.
  EXPECT_EQ(AppelRelease(t), 0u);
  EXPECT_EQ(AppelRelease(f), 0u);
  EXPECT_EQ(module.CanUnloadNow(), S_OK);
}

// The module is a C server: its four entry points alone leave it, and it
// needs no C++ runtime.
TEST(ModuleEcritures, ExporteLesQuatrePointsDEntreeSeulsEtAucunRuntimeCxx) {
  // Runs a shell command and returns its standard output one line per string, line feeds kept. A
  // non-zero exit status is recorded as a failure, but the lines read are still returned.
  const auto lignes = [](const std::string& commande) {
    std::vector<std::string> resultat;
    FILE* flux = popen(commande.c_str(), "r");
    if (flux == nullptr) return resultat;
    char ligne[1024];
    while (std::fgets(ligne, sizeof ligne, flux) != nullptr) resultat.emplace_back(ligne);
    EXPECT_EQ(pclose(flux), 0) << commande;
    return resultat;
  };
  std::set<std::string> symboles;
  for (std::string l : lignes("nm -D --defined-only " + PourLeShell(kEcritures))) {
    while (!l.empty() && (l.back() == '\n' || l.back() == ' ')) l.pop_back();
    // nm puts the name last, as in "0000000000001139 T DllCanUnloadNow", so the text after the
    // last space is the symbol. The trailing blanks had to go first, or that text could be empty.
    const auto espace = l.rfind(' ');
    symboles.insert(espace == std::string::npos ? l : l.substr(espace + 1));
  }
  // Comparing whole sets fails on a missing entry point as well as on an extra export, whatever
  // order nm lists them in.
  EXPECT_EQ(symboles, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                             "DllRegisterServer", "DllUnregisterServer"}));
  // The dynamic section names the shared libraries the module needs at load time, so a dependency
  // on the C++ runtime would appear in one of these lines.
  for (const std::string& l : lignes("readelf -d " + PourLeShell(kEcritures))) {
    EXPECT_EQ(l.find("libstdc++"), std::string::npos) << l;
  }
}

}  // namespace
}  // namespace essai
