// Runs the C client against the built server and checks that nothing but the
// four entry points leaves the module.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "client_c.h"
#include "support/Shell.h"

namespace {

const std::string kOustrane = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/Oustrane.so";

TEST(ContratC, UnClientEtrangerVoitLesEmplacementsLargeursEtEnregistrement) {
  char message[256];
  EXPECT_EQ(EssaiClientC(kOustrane.c_str(), message, sizeof message), 0) << message;
}

// Each pass loads the module afresh, uses both components and unloads it, so
// that the module-wide objects are built and destroyed again every time.
TEST(ContratC, LeModuleSeChargeEtSeDechargeDeNouveau) {
  for (int passe = 0; passe < 3; ++passe) {
    char message[256];
    EXPECT_EQ(EssaiClientC(kOustrane.c_str(), message, sizeof message), 0)
        << "pass " << passe << ": " << message;
  }
}

TEST(ContratC, SeulsLesQuatrePointsDEntreeSontExportes) {
  FILE* nm = popen(("nm -D --defined-only " + essai::PourLeShell(kOustrane)).c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> symboles;
  char ligne[1024];
  while (std::fgets(ligne, sizeof ligne, nm) != nullptr) {
    std::string l(ligne);
    while (!l.empty() && (l.back() == '\n' || l.back() == ' ')) l.pop_back();
    const auto espace = l.rfind(' ');
    symboles.insert(espace == std::string::npos ? l : l.substr(espace + 1));
  }
  ASSERT_EQ(pclose(nm), 0);
  EXPECT_EQ(symboles, (std::set<std::string>{"DllCanUnloadNow", "DllGetClassObject",
                                             "DllRegisterServer", "DllUnregisterServer"}));
}

}  // namespace
