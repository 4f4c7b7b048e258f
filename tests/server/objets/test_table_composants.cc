// The table of components that the exports walk: each row is a class the
// tests know, served by its own factory and registered under its own texts,
// and no two rows share a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>

#include "bibliothèques/src/registry.h"
#include "essai_serveur.h"
#include "server/Composants.h"
#include "server/LectureRegistre.h"
#include "support/RepertoireTemporaire.h"

namespace essai {
namespace {

// The tests' own entry (kComposants) for a row's class; null when the tests
// do not know it.
const Composant* EntreeDesEssais(const DescriptionComposant& ligne) {
  const auto trouve = std::find_if(std::begin(kComposants), std::end(kComposants),
                                   [&](const Composant& c) { return *c.clsid == *ligne.clsid; });
  return trouve == std::end(kComposants) ? nullptr : trouve;
}

TEST(TableComposants, ChaqueLigneEstServieParSaFabriqueEtEnregistree) {
  RegistreTemporaire registre;
  ASSERT_EQ(DllRegisterServer(), S_OK);
  EXPECT_EQ(Composants().size(), std::size(kComposants)) << "a row the tests do not know";
  for (const DescriptionComposant& ligne : Composants()) {
    SCOPED_TRACE(ligne.progId);
    const Composant* entree = EntreeDesEssais(ligne);
    ASSERT_NE(entree, nullptr);
    // The row's factory makes an object of its class: one that answers the
    // class's interface.
    IClassFactory* fabrique = Fabrique(*ligne.clsid);
    ASSERT_NE(fabrique, nullptr);
    void* objet = nullptr;
    EXPECT_EQ(fabrique->CreateInstance(nullptr, *entree->iid, &objet), S_OK);
    if (objet != nullptr) static_cast<IUnknown*>(objet)->Release();
    fabrique->Release();

    const std::string clsid = TexteClsid(*ligne.clsid);
    const std::string progIdIndependant = ligne.progIdIndependant;
    const std::string progId = ligne.progId;
    EXPECT_EQ(ValeurParDefaut("CLSID\\" + clsid), std::string(ligne.nomConvivial) + '\0');
    EXPECT_EQ(ValeurParDefaut("CLSID\\" + clsid + "\\ProgID"), progId + '\0');
    EXPECT_EQ(ValeurParDefaut(progIdIndependant + "\\CLSID"), clsid + '\0');
    EXPECT_EQ(ValeurParDefaut(progIdIndependant + "\\CurVer"), progId + '\0');
    EXPECT_EQ(ValeurParDefaut(progId + "\\CLSID"), clsid + '\0');
  }
  ASSERT_EQ(DllUnregisterServer(), S_OK);
  for (const DescriptionComposant& ligne : Composants()) {
    SCOPED_TRACE(ligne.progId);
    EXPECT_FALSE(CleExiste("CLSID\\" + TexteClsid(*ligne.clsid)));
    EXPECT_FALSE(CleExiste(ligne.progIdIndependant));
    EXPECT_FALSE(CleExiste(ligne.progId));
  }
  EXPECT_EQ(CompteModule(), 0);
}

// A row copied for a new component and left with the old identifier or
// ProgID would be shadowed: the class served by the first row, the keys
// written over.
TEST(TableComposants, AucunIdentifiantNiProgIdPartage) {
  std::set<std::string> clsids;
  std::set<std::string> progIds;
  for (const DescriptionComposant& ligne : Composants()) {
    EXPECT_TRUE(clsids.insert(TexteClsid(*ligne.clsid)).second) << ligne.progId;
    EXPECT_TRUE(progIds.insert(ligne.progIdIndependant).second) << ligne.progIdIndependant;
    EXPECT_TRUE(progIds.insert(ligne.progId).second) << ligne.progId;
  }
}

}  // namespace
}  // namespace essai
