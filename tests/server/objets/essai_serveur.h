// Shared helpers of the object-model tests: the server's exports and counter
// as linked into the test, and scoped holders of interface pointers.
#ifndef TESTS_SERVER_OBJETS_ESSAI_SERVEUR_H_
#define TESTS_SERVER_OBJETS_ESSAI_SERVEUR_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "bibliothèques/src/CompteurModule.h"
#include "server/Exports.h"
#include "shared/contrat.h"

namespace essai {

// An identifier that neither component nor factory answers.
inline constexpr IID kIidInconnu = {
    0x01234567u, 0x89ABu, 0xCDEFu, {0x01u, 0x23u, 0x45u, 0x67u, 0x89u, 0xABu, 0xCDu, 0xEFu}};

// A pointer value that no call may leave in an out-argument it must not write.
inline void* const kSentinelle = reinterpret_cast<void*>(0x5A5A5A5Au);

inline int32_t CompteModule() { return CompteurModule::Instance().Valeur(); }

// The class factory of clsid, asked for IClassFactory; the test owns the
// returned reference.
inline IClassFactory* Fabrique(const CLSID& clsid) {
  void* p = nullptr;
  EXPECT_EQ(DllGetClassObject(clsid, IID_IClassFactory, &p), S_OK);
  return static_cast<IClassFactory*>(p);
}

// What distinguishes the two components in the tests that both must pass.
struct Composant {
  const char* nom;
  const CLSID* clsid;
  const IID* iid;
  const IID* autreIid;
};
inline const Composant kComposants[] = {
    {"ValidationMotsCles", &CLSID_ValidationMotsCles, &IID_IValidationMotsCles,
     &IID_ITraductionAsciiHtml},
    {"TraductionAsciiHtml", &CLSID_TraductionAsciiHtml, &IID_ITraductionAsciiHtml,
     &IID_IValidationMotsCles},
};
inline void PrintTo(const Composant& c, std::ostream* os) { *os << c.nom; }
inline std::string NomComposant(const testing::TestParamInfo<Composant>& info) {
  return info.param.nom;
}

}  // namespace essai

#endif  // TESTS_SERVER_OBJETS_ESSAI_SERVEUR_H_
