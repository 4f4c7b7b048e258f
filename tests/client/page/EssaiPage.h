// What the page tests share: the built quelvar, run on files of a scoped
// temporary directory with a registry of the test's own in which the built
// server is registered, under the environment a case adds (the interposer
// among it, for the cases that need a step of quelvar's timed).
#ifndef TESTS_CLIENT_PAGE_ESSAI_PAGE_H_
#define TESTS_CLIENT_PAGE_ESSAI_PAGE_H_

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/support/Processus.h"
#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace essai_page {

const std::string kBinaires = QUELVAR_REPERTOIRE_BINAIRES;
const std::string kQuelvar = kBinaires + "/quelvar";
// tests/client/page/intercepteur.c, built.
const std::string kIntercepteur = INTERCEPTEUR;

// Environment variables that one run gets beside the test's own.
using Variables = std::vector<std::pair<std::string, std::string>>;

// The interposer, loaded into quelvar, with what it is asked to do.
inline Variables Intercepte(Variables variables) {
  variables.emplace_back("LD_PRELOAD", kIntercepteur);
  return variables;
}

class EssaiPage : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(mkdir(sorties_.c_str(), 0700), 0);
    const std::string enregistreur = kBinaires + "/enregistreur";
    essai::Issue issue =
        essai::Executer(enregistreur, {enregistreur, kBinaires + "/Oustrane.so"}, sorties_);
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }

  // Starts quelvar SOURCE PAGE with `variables` added to its environment;
  // Attendre collects it.
  pid_t Lancer(const std::string& source, const std::string& page,
               const Variables& variables = {}) {
    std::vector<std::unique_ptr<essai::VariableTemporaire>> mises;
    for (const auto& [nom, valeur] : variables) {
      mises.push_back(std::make_unique<essai::VariableTemporaire>(nom.c_str(), valeur.c_str()));
    }
    return essai::Lancer(kQuelvar, {kQuelvar, source, page}, sorties_);
  }
  essai::Issue Attendre(pid_t pid) { return essai::Attendre(pid, sorties_); }

  essai::Issue Convertir(const std::string& source, const std::string& page,
                         const Variables& variables = {}) {
    return Attendre(Lancer(source, page, variables));
  }

  // One "quelvar: " line that holds `quoi`, exit code 1.
  static void EchecSignale(const essai::Issue& issue, const std::string& quoi) {
    EXPECT_EQ(issue.code, 1) << issue.erreurs;
    EXPECT_EQ(issue.erreurs.rfind("quelvar: ", 0), 0u) << issue.erreurs;
    EXPECT_EQ(issue.erreurs.find('\n'), issue.erreurs.size() - 1) << issue.erreurs;
    EXPECT_NE(issue.erreurs.find(quoi), std::string::npos) << issue.erreurs;
  }

  // Whether `octets` are a whole page titled `page`.
  static bool EstPage(const std::string& octets, const std::string& page) {
    return octets.rfind("<html>\r\n", 0) == 0 && octets.find("         " + page + "\r\n") < 64 &&
           octets.size() > 9 && octets.compare(octets.size() - 9, 9, "</html>\r\n") == 0;
  }

  static std::set<std::string> Entrees(const std::string& repertoire) {
    std::set<std::string> noms;
    for (const auto& entree : std::filesystem::directory_iterator(repertoire)) {
      noms.insert(entree.path().filename().string());
    }
    return noms;
  }

  static mode_t Mode(const std::string& chemin) {
    struct stat etat;
    return lstat(chemin.c_str(), &etat) == 0 ? etat.st_mode & 07777 : 0;
  }

  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;

 private:
  // The runs' standard output and error, apart from the files under test.
  essai::RepertoireTemporaire a_part_;
  const std::string sorties_ = a_part_ / "sorties";
};

}  // namespace essai_page

#endif  // TESTS_CLIENT_PAGE_ESSAI_PAGE_H_
