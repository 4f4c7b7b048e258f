// The page replaced while someone else plays with its path: a process that
// swaps the page, again and again, between a regular file and a symbolic
// link to the source, beside conversions. Whatever each conversion ends
// with, the source keeps every byte and no temporary file stays behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "stress/support/Pages.h"
#include "stress/support/Processus.h"
#include "support/RepertoireTemporaire.h"

namespace {

using stress::Binaire;

class PageEchangee : public ::testing::Test {
 protected:
  void SetUp() override {
    stress::Issue issue = stress::Executer({Binaire("enregistreur"), Binaire("Oustrane.so")});
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }
  std::string Chemin(const std::string& nom) { return dossier_ / nom; }

  // Runs `tours` conversions of the source into the page while a thread
  // swaps the page path; returns the runs after which the source differed
  // (it is put back each time, so that every run starts the same).
  int Campagne(int tours) {
    const std::string source = Chemin("source.cpp");
    const std::string page = Chemin("page.html");
    const std::string texte = stress::SourceCpp(16 << 10, 3);
    stress::Ecrire(source, texte);
    std::atomic<bool> fin{false};
    std::thread echangeur([&] {
      const std::string lien = Chemin("lien.tmp");
      const std::string fichier = Chemin("fichier.tmp");
      while (!fin.load()) {
        unlink(lien.c_str());
        if (symlink(source.c_str(), lien.c_str()) == 0) rename(lien.c_str(), page.c_str());
        int fd = open(fichier.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) close(fd);
        rename(fichier.c_str(), page.c_str());
      }
    });
    int changees = 0;
    int changees_sans_echec = 0;
    int reussies = 0;
    int refusees = 0;
    for (int tour = 0; tour < tours; ++tour) {
      stress::Issue issue = stress::Executer({Binaire("quelvar"), source, page});
      EXPECT_EQ(issue.signal, 0) << "run " << tour;
      if (issue.code == 0) {
        ++reussies;
      } else {
        ++refusees;
        EXPECT_EQ(issue.code, 1) << "run " << tour << ": " << issue.erreurs;
      }
      if (stress::Lire(source) != texte) {
        ++changees;
        if (issue.code == 0) ++changees_sans_echec;
        stress::Ecrire(source, texte);
      }
    }
    fin.store(true);
    echangeur.join();
    const std::set<std::string> attendus = {"source.cpp", "page.html", "lien.tmp", "fichier.tmp"};
    for (const auto& entree : std::filesystem::directory_iterator(dossier_.chemin())) {
      EXPECT_EQ(attendus.count(entree.path().filename().string()), 1u)
          << "left in the directory: " << entree.path();
    }
    std::printf(
        "%d runs beside the swaps: source changed after %d (%d of them exit 0); %d exit 0, "
        "%d exit 1\n",
        tours, changees, changees_sans_echec, reussies, refusees);
    return changees;
  }

  essai::RegistreTemporaire registre_;
  essai::RepertoireTemporaire dossier_;
};

TEST_F(PageEchangee, SourceJamaisEcrasee) {
  EXPECT_EQ(Campagne(stress::SousSanitiseur() ? 60 : 300), 0);
}

TEST_F(PageEchangee, SourceJamaisEcraseeLongue) {
  if (!stress::LonguesDemandees()) GTEST_SKIP() << "set QUELVAR_LONGUE=1 for the long runs";
  EXPECT_EQ(Campagne(5000), 0);
}

}  // namespace
