// The keyword validator of C++23 in Ecritures.so, through the C view of the
// contract: every word of the tests' own list and nothing else, the
// arguments it refuses, and the interfaces it answers to; its table,
// compiled from the server's source, word for word in byte order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModuleEcritures.h"
#include "appels_c.h"
#include "ecritures/MotsClesCpp23.h"
#include "shared/contrat.h"
#include "support/MotsClesAttendus.h"
#include "support/MotsClesCpp23Attendus.h"

namespace essai {
namespace {

using namespace std::string_literals;

class ValidationCpp23 : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(module.Pret());
    void* fabrique = nullptr;
    ASSERT_EQ(module.GetClassObject(CLSID_ValidationMotsClesCpp23, IID_IClassFactory, &fabrique),
              S_OK);
    ASSERT_EQ(AppelCreateInstance(fabrique, nullptr, &IID_IValidationMotsCles, &validation), S_OK);
    AppelRelease(fabrique);
  }
  void TearDown() override {
    if (validation != nullptr) {
      EXPECT_EQ(AppelRelease(validation), 0u);
    }
    EXPECT_EQ(module.CanUnloadNow(), S_OK);
  }
  // The answer for mot, from a flag that starts at neither 0 nor 1.
  int Trouve(const std::string& mot) {
    BYTE trouve = 0x5A;
    EXPECT_EQ(AppelEstMotCle(validation, mot.c_str(), &trouve), S_OK) << mot;
    EXPECT_TRUE(trouve == 0 || trouve == 1) << mot;
    return trouve;
  }

  ModuleEcritures module;
  void* validation = nullptr;
};

TEST_F(ValidationCpp23, ChaqueMotDeLaListeEtRienDAutre) {
  for (const char* mot : kMotsClesCpp23Attendus) {
    const std::string m = mot;
    EXPECT_EQ(Trouve(m), 1) << m;
    // Near misses: a byte more or less, another case, a blank. Appended
    // rather than added: g++ 12 at -O3 warns wrongly of an overlap in the
    // additions of a character before a string.
    std::string majuscule = m;
    majuscule[0] = static_cast<char>(m[0] - 'a' + 'A');
    for (const std::string& presque :
         {std::string(m).append("_"), m.substr(0, m.size() - 1), std::string("_").append(m),
          std::string(" ").append(m), std::string(m).append(" "), majuscule}) {
      bool dans_la_liste = false;
      for (const char* autre : kMotsClesCpp23Attendus) dans_la_liste |= presque == autre;
      EXPECT_EQ(Trouve(presque), dans_la_liste ? 1 : 0) << "'" << presque << "'";
    }
  }
  // Oustrane's 46 are among them.
  for (const char* mot : kMotsClesAttendus) EXPECT_EQ(Trouve(mot), 1) << mot;
}

TEST_F(ValidationCpp23, MotsQuiNenSontPas) {
  for (const std::string& mot : {""s,
                                 "import"s,
                                 "module"s,
                                 "main"s,
                                 "std"s,
                                 "size_t"s,
                                 "NULL"s,
                                 "restrict"s,
                                 "_Bool"s,
                                 "include"s,
                                 "define"s,
                                 "a"s,
                                 "zzz"s,
                                 "xor_eq_"s,
                                 "reinterpret_cast_"s,
                                 "&amp;"s,
                                 "&eacute;t&eacute;"s,
                                 "\xE9t\xE9"s,
                                 std::string(100, 'c'),
                                 "constexprconstexpr"s}) {
    EXPECT_EQ(Trouve(mot), 0) << "'" << mot << "'";
  }
  // The word ends at its first NUL.
  BYTE trouve = 0;
  EXPECT_EQ(AppelEstMotCle(validation, "int\0x", &trouve), S_OK);
  EXPECT_EQ(trouve, 1);
}

TEST_F(ValidationCpp23, ArgumentsNulsRefuses) {
  EXPECT_EQ(AppelEstMotCle(validation, "int", nullptr), E_POINTER);
  BYTE trouve = 1;
  EXPECT_EQ(AppelEstMotCle(validation, nullptr, &trouve), E_POINTER);
  EXPECT_EQ(trouve, 0) << "the flag is written whenever it can be";
}

TEST_F(ValidationCpp23, NeRepondQuAIUnknownEtASonInterface) {
  struct Cas {
    const IID* iid;
    HRESULT attendu;
  };
  for (const Cas& c :
       {Cas{&IID_IUnknown, S_OK}, Cas{&IID_IValidationMotsCles, S_OK},
        Cas{&IID_ITraductionUnicodeHtml, E_NOINTERFACE}, Cas{&IID_IClassFactory, E_NOINTERFACE}}) {
    void* p = reinterpret_cast<void*>(0x5A5A);
    EXPECT_EQ(AppelQueryInterface(validation, c.iid, &p), c.attendu);
    if (c.attendu == S_OK) {
      EXPECT_EQ(p, validation);
      EXPECT_EQ(AppelRelease(p), 1u);
    } else {
      EXPECT_EQ(p, nullptr);
    }
  }
}

TEST(TableMotsClesCpp23, LesMotsDeLaListeDesEssaisDansLOrdreDesOctets) {
  std::vector<std::string> table;
  for (int i = 0; i < NombreMotsClesCpp23(); ++i) table.emplace_back(MotCleCpp23(i));
  EXPECT_EQ(table, std::vector<std::string>(std::begin(kMotsClesCpp23Attendus),
                                            std::end(kMotsClesCpp23Attendus)));
  for (size_t i = 1; i < table.size(); ++i) {
    EXPECT_LT(std::strcmp(table[i - 1].c_str(), table[i].c_str()), 0) << table[i];
  }
}

}  // namespace
}  // namespace essai
