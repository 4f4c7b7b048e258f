// The two component objects: creation, identity, reference counts, the
// module count, and their methods reached through the interface pointer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "essai_serveur.h"
#include "memoire.h"

namespace essai {
namespace {

// Gives each test a factory for the component under test and checks at the end that nothing is
// left alive. The module count covers the component objects and not the factories: it is 1 with a
// factory and one object, and 0 with factories alone.
class ObjetDeComposant : public testing::TestWithParam<Composant> {
 protected:
  void SetUp() override {
    fabrique = Fabrique(*GetParam().clsid);
    ASSERT_NE(fabrique, nullptr);
  }
  void TearDown() override {
    // This runs even when SetUp failed, in which case there is no factory to release. The expected
    // 0 shows that the test left no extra reference on it.
    if (fabrique != nullptr) {
      EXPECT_EQ(fabrique->Release(), 0u);
    }
    EXPECT_EQ(CompteModule(), 0);
    EXPECT_EQ(DllCanUnloadNow(), S_OK);
  }
  IClassFactory* fabrique = nullptr;
};

TEST_P(ObjetDeComposant, IdentiteEtComptesDeReferences) {
  void* p = nullptr;
  ASSERT_EQ(fabrique->CreateInstance(nullptr, IID_IUnknown, &p), S_OK);
  auto* inconnu = static_cast<IUnknown*>(p);
  EXPECT_EQ(CompteModule(), 1);
  EXPECT_EQ(DllCanUnloadNow(), S_FALSE);

  void* interface = nullptr;
  ASSERT_EQ(inconnu->QueryInterface(*GetParam().iid, &interface), S_OK);
  // The component's interface and IUnknown share one address, and asking back for IUnknown must
  // give the same pointer, which is how callers recognise an object.
  EXPECT_EQ(interface, p);
  void* encore = nullptr;
  ASSERT_EQ(static_cast<IUnknown*>(interface)->QueryInterface(IID_IUnknown, &encore), S_OK);
  EXPECT_EQ(encore, p);
  // Creation gave 1, the two answers 2 and 3.
  EXPECT_EQ(inconnu->AddRef(), 4u);
  EXPECT_EQ(inconnu->Release(), 3u);
  EXPECT_EQ(inconnu->Release(), 2u);
  // The three pointers share one count, so it does not matter through which of them a reference is
  // released.
  EXPECT_EQ(static_cast<IUnknown*>(interface)->Release(), 1u);
  EXPECT_EQ(CompteModule(), 1);
  // The last release destroys the object, and the module count must fall with it.
  EXPECT_EQ(static_cast<IUnknown*>(encore)->Release(), 0u);
  EXPECT_EQ(CompteModule(), 0);
}

TEST_P(ObjetDeComposant, QueryInterfaceRefuseToutAutreIdentifiant) {
  void* p = nullptr;
  ASSERT_EQ(fabrique->CreateInstance(nullptr, *GetParam().iid, &p), S_OK);
  auto* objet = static_cast<IUnknown*>(p);
  for (const IID* iid : {&IID_IClassFactory, GetParam().autreIid, &kIidInconnu, &GUID_NULL}) {
    // The sentinel shows that a refusal really writes NULL; starting from NULL would prove
    // nothing.
    void* q = kSentinelle;
    EXPECT_EQ(objet->QueryInterface(*iid, &q), E_NOINTERFACE);
    EXPECT_EQ(q, nullptr);
  }
  EXPECT_EQ(objet->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
  // A result of 0 proves that none of the refused queries added a reference.
  EXPECT_EQ(objet->Release(), 0u);
}

TEST_P(ObjetDeComposant, LesEchecsDeCreateInstanceLaissentLeCompteDuModule) {
  // sortie is what the out-argument must hold afterwards. A refused outer object leaves it
  // untouched, while a refused interface sets it to NULL. The second row shows that the outer
  // object is refused even when the interface asked for would be valid.
  struct Cas {
    const char* quoi;
    bool externe;
    const IID* iid;
    HRESULT attendu;
    void* sortie;
  };
  const Cas cas[] = {
      {"outer object", true, GetParam().iid, CLASS_E_NOAGGREGATION, kSentinelle},
      {"outer object asking IUnknown", true, &IID_IUnknown, CLASS_E_NOAGGREGATION, kSentinelle},
      {"class factory id", false, &IID_IClassFactory, E_NOINTERFACE, nullptr},
      {"other component's interface", false, GetParam().autreIid, E_NOINTERFACE, nullptr},
  };
  IClassFactory* externe = Fabrique(CLSID_ValidationMotsCles);  // any non-null IUnknown
  for (const Cas& c : cas) {
    void* p = kSentinelle;
    EXPECT_EQ(fabrique->CreateInstance(c.externe ? externe : nullptr, *c.iid, &p), c.attendu)
        << c.quoi;
    EXPECT_EQ(p, c.sortie) << c.quoi;
    // An object made before its interface was refused must be gone again, or the module could
    // never be unloaded.
    EXPECT_EQ(CompteModule(), 0) << c.quoi;
  }
  EXPECT_EQ(fabrique->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
  externe->Release();
}

TEST_P(ObjetDeComposant, EchecDAllocationDeLObjet) {
  void* p = kSentinelle;
  {
    // The factory was made in SetUp, so the failing allocation is that of the object. The inner
    // scope restores allocation before the checks that follow.
    MemoireEpuisee epuisee;
    EXPECT_EQ(fabrique->CreateInstance(nullptr, IID_IUnknown, &p), E_OUTOFMEMORY);
  }
  // Unlike a refused interface, a failed allocation does not write the out-argument.
  EXPECT_EQ(p, kSentinelle);
  EXPECT_EQ(CompteModule(), 0);
}

TEST_P(ObjetDeComposant, ObjetsFaitsEtLachesSurPlusieursFilsEquilibrentLeCompte) {
  std::vector<std::thread> fils;
  // Atomic because the four threads all add to it.
  std::atomic<int> faits{0};
  for (int f = 0; f < 4; ++f) {
    // Each thread has a factory of its own: a factory is used by one thread.
    IClassFactory* sienne = Fabrique(*GetParam().clsid);
    // The factory pointer is captured by value, as sienne changes with each pass of the loop; the
    // thread that uses the factory also releases it.
    fils.emplace_back([sienne, &faits] {
      for (int i = 0; i < 200; ++i) {
        void* p = nullptr;
        if (sienne->CreateInstance(nullptr, IID_IUnknown, &p) == S_OK) {
          ++faits;
          static_cast<IUnknown*>(p)->Release();
        }
      }
      sienne->Release();
    });
  }
  for (std::thread& f : fils) f.join();
  // Every one was made (and the fixture's end checks the count is back to 0).
  EXPECT_EQ(faits.load(), 4 * 200);
}

// Runs each of the five tests above once per component, ten in all, with the component's name in
// the test's name.
INSTANTIATE_TEST_SUITE_P(ChaqueComposant, ObjetDeComposant, testing::ValuesIn(kComposants),
                         NomComposant);

// A component object asked for its own interface, released at the end.
template <typename Interface>
class Objet {
 public:
  Objet(const CLSID& clsid, const IID& iid) {
    IClassFactory* fabrique = Fabrique(clsid);
    void* p = nullptr;
    EXPECT_EQ(fabrique->CreateInstance(nullptr, iid, &p), S_OK);
    // The object lives on its own reference and no longer needs the factory.
    fabrique->Release();
    // The cast from void* is right only if iid is the identifier of Interface, so callers must
    // pass the matching one.
    interface = static_cast<Interface*>(p);
  }
  ~Objet() {
    if (interface != nullptr) interface->Release();
  }
  Objet(const Objet&) = delete;
  Objet& operator=(const Objet&) = delete;
  Interface* operator->() const { return interface; }

 private:
  Interface* interface = nullptr;
};

TEST(EstMotCle, RepondParLInterface) {
  Objet<IValidationMotsCles> validation(CLSID_ValidationMotsCles, IID_IValidationMotsCles);
  struct Cas {
    const char* mot;
    BYTE attendu;
  };
  // A word ends at its first zero byte here, so "int\0x" is read as "int" and found, whereas the
  // list itself, given all five bytes, answers no.
  const Cas cas[] = {{"int", 1},      {"Int", 0},        {"int ", 0},   {"", 0},
                     {"int\0x", 1},   {"typedef", 1},    {"while", 1},  {"bool", 1},
                     {"\xE9\xE8", 0}, {"const_cast", 1}, {"const_", 0}, {"virtual", 0}};
  for (const Cas& c : cas) {
    BYTE trouve = 0xFF;  // written on every call, with 0 or 1
    EXPECT_EQ(validation->EstMotCle(c.mot, &trouve), S_OK) << c.mot;
    EXPECT_EQ(trouve, c.attendu) << c.mot;
  }
}

TEST(EstMotCle, ArgumentsNulsDonnentEPointer) {
  Objet<IValidationMotsCles> validation(CLSID_ValidationMotsCles, IID_IValidationMotsCles);
  BYTE trouve = 0xFF;
  EXPECT_EQ(validation->EstMotCle(nullptr, &trouve), E_POINTER);
  // A null word still clears the answer, so a caller that ignores the result does not read an old
  // one.
  EXPECT_EQ(trouve, 0);
  EXPECT_EQ(validation->EstMotCle("int", nullptr), E_POINTER);
}

TEST(Traduire, EcritSeulementTexteEtLongueurParLInterface) {
  Objet<ITraductionAsciiHtml> traduction(CLSID_TraductionAsciiHtml, IID_ITraductionAsciiHtml);
  struct Cas {
    BYTE octet;
    std::string texte;
  };
  // Byte 0 needs a string built with a length, since "\0" alone would be taken as empty. Bytes
  // without a text, such as 249, still succeed, with a length of 0.
  const Cas cas[] = {{60, "&lt;"},      {62, "&gt;"},    {38, "&amp;"},   {0, std::string(1, '\0')},
                     {9, "\t"},         {34, "\""},      {39, "'"},       {127, "\x7F"},
                     {233, "&eacute;"}, {235, "&euml;"}, {220, "&Uuml;"}, {249, ""},
                     {128, ""},         {160, ""},       {217, ""},       {171, "&laquo;"}};
  for (const Cas& c : cas) {
    TexteHtml t;
    std::memset(&t, 0xAA, sizeof t);
    EXPECT_EQ(traduction->Traduire(c.octet, &t), S_OK) << int{c.octet};
    EXPECT_EQ(t.longueur, c.texte.size()) << int{c.octet};
    // Only the text's own bytes are compared; the loop below checks that the rest still holds its
    // mark.
    EXPECT_EQ(std::memcmp(t.caracteres, c.texte.data(), c.texte.size()), 0) << int{c.octet};
    for (size_t i = c.texte.size(); i < sizeof t.caracteres; ++i) {
      ASSERT_EQ(t.caracteres[i], 0xAA) << int{c.octet} << " wrote index " << i;
    }
  }
  EXPECT_EQ(traduction->Traduire(60, nullptr), E_POINTER);
}

TEST(Composants, MethodesAppeleesDeNombreuxFilsALaFois) {
  Objet<IValidationMotsCles> validation(CLSID_ValidationMotsCles, IID_IValidationMotsCles);
  Objet<ITraductionAsciiHtml> traduction(CLSID_TraductionAsciiHtml, IID_ITraductionAsciiHtml);
  std::vector<std::thread> fils;
  // One counter per thread, so no two threads write the same element and no lock is needed.
  std::vector<int> erreurs(4, 0);
  for (int f = 0; f < 4; ++f) {
    fils.emplace_back([&, f] {
      for (int i = 0; i < 500; ++i) {
        BYTE trouve = 0;
        TexteHtml t;
        // Odd passes ask for a keyword and even ones for a near miss, so the expected answer
        // equals i % 2.
        validation->EstMotCle(i % 2 ? "static_cast" : "statics", &trouve);
        // The cast wraps, so pass 300 asks for byte 44, and 500 passes cover all 256 values.
        traduction->Traduire(static_cast<BYTE>(i), &t);
        if (trouve != (i % 2) || t.longueur > 8) ++erreurs[f];
      }
    });
  }
  // The threads use both objects without references of their own, so they must end before the
  // holders release them.
  for (std::thread& f : fils) f.join();
  EXPECT_EQ(erreurs, std::vector<int>(4, 0));
}

}  // namespace
}  // namespace essai
