// The entry point when the system refuses a thread: one message, exit 1,
// every thread that was made has ended before the buffers go, and the page
// is never touched when one could not be made.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/ParametresFil.h"
#include "client/Programme.h"
#include "client/ServicesFils.h"
#include "client/support/Processus.h"
#include "support/RepertoireTemporaire.h"

namespace {

// The real calls, except that the n-th creation or the n-th resumption
// fails (0: none); records what was made, waited for and closed.
class FilsDefaillants : public ServicesFils {
 public:
  explicit FilsDefaillants(int echec, int echec_reprise = 0)
      : echec_(echec), echec_reprise_(echec_reprise) {}

  HANDLE CreerSuspendu(LPTHREAD_START_ROUTINE routine, LPVOID parametre) override {
    if (++creations_ == echec_) {
      // What the kernel gives when the user's limit of threads is reached.
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    HANDLE fil = ServicesFils::Systeme().CreerSuspendu(routine, parametre);
    crees.insert(fil);
    return fil;
  }
  bool Reprendre(HANDLE fil) override {
    if (++reprises_ == echec_reprise_) return false;
    repris.insert(fil);
    return ServicesFils::Systeme().Reprendre(fil);
  }
  bool AttendreTous(const HANDLE* fils, DWORD nombre) override {
    attendus.insert(fils, fils + nombre);
    return ServicesFils::Systeme().AttendreTous(fils, nombre);
  }
  void Fermer(HANDLE fil) override {
    fermes.insert(fil);
    ServicesFils::Systeme().Fermer(fil);
  }

  std::set<HANDLE> crees, repris, attendus, fermes;

 private:
  int echec_;
  int echec_reprise_;
  int creations_ = 0;
  int reprises_ = 0;
};

class Demarrage : public ::testing::TestWithParam<int> {};

TEST_P(Demarrage, FilRefuseSignaleEtRienNeTourneEncore) {
  essai::RepertoireTemporaire dossier;
  const std::string source = dossier / "s.cpp";
  const std::string page = dossier / "page.html";
  essai::EcrireFichier(source, "int x;\n");
  std::string a0 = "quelvar", a1 = source, a2 = page;
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  FilsDefaillants fils(GetParam());
  std::ostringstream erreurs;

  EXPECT_EQ(ExecuterQuelvar(3, argv, fils, erreurs), 1);
  const std::string message = erreurs.str();
  EXPECT_EQ(message.rfind("quelvar: cannot create a thread: resources exhausted", 0), 0u)
      << message;
  EXPECT_NE(message.find("ulimit -u"), std::string::npos) << message;
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_EQ(fils.crees.size(), static_cast<size_t>(GetParam() - 1));
  // Every thread made was let go (to return at once) and waited for.
  EXPECT_EQ(fils.repris, fils.crees);
  EXPECT_EQ(fils.attendus, fils.crees);
  EXPECT_EQ(fils.fermes, fils.crees);
  EXPECT_FALSE(std::filesystem::exists(page));
  // Nor a temporary page left beside it.
  for (const auto& entree : std::filesystem::directory_iterator(dossier.chemin())) {
    EXPECT_EQ(entree.path().filename(), "s.cpp");
  }
}

INSTANTIATE_TEST_SUITE_P(Creation, Demarrage, ::testing::Values(1, 2, 3));

}  // namespace

// A thread that cannot be started leaves those already running with no one
// to drain their buffer: on a source larger than the reader's limit, the
// reader must not wait for room forever. The thread never resumed is still
// ended (it is told to stop before it begins) and waited for.
class Reprise : public ::testing::TestWithParam<int> {};

TEST_P(Reprise, FilNonReprisNeLaissePersonneEnAttente) {
  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
  const std::string source = dossier / "s.cpp";
  std::string texte;
  while (texte.size() < 3 * ParametresFil::kLimiteTampon) texte += "int x = a<<b;\n";
  essai::EcrireFichier(source, texte);
  std::string a0 = "quelvar", a1 = source, a2 = dossier / "page.html";
  char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
  FilsDefaillants fils(0, GetParam());
  std::ostringstream erreurs;

  EXPECT_EQ(ExecuterQuelvar(3, argv, fils, erreurs), 1);
  EXPECT_EQ(erreurs.str().rfind("quelvar: cannot start a thread", 0), 0u) << erreurs.str();
  EXPECT_EQ(fils.crees.size(), 3u);
  EXPECT_EQ(fils.fermes, fils.crees);
}

INSTANTIATE_TEST_SUITE_P(Reprise, Reprise, ::testing::Values(2, 3));
