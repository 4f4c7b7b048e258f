// A symbolic link at the page is followed only where no one but the user,
// or root, could have put it there; anywhere else the run is refused, the
// link named, and nothing touched: not the file it leads to, not the link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "client/page/EssaiPage.h"

namespace {

namespace fs = std::filesystem;
using essai::EcrireFichier;
using essai::LireFichier;
using essai_page::EssaiPage;

// Someone else, for the cases that need root to give a file away.
constexpr uid_t kAutre = 4243;

struct CasLien {
  const char* quoi;
  mode_t mode;          // of the directory that holds the link
  uid_t dossier = 0;    // its owner, when not the test's own (root only)
  uid_t lien = 0;       // the link's owner, when not the test's own (root only)
  bool chaine = false;  // the page is a private link to that link
  const char* refus;    // in the one message; nullptr: the link is followed
};

void PrintTo(const CasLien& c, std::ostream* os) { *os << c.quoi; }

class LienALaPage : public EssaiPage, public ::testing::WithParamInterface<CasLien> {};

TEST_P(LienALaPage, SuiviSeulementSIlEstSur) {
  const CasLien& c = GetParam();
  if ((c.dossier != 0 || c.lien != 0) && geteuid() != 0) {
    GTEST_SKIP() << "only root gives a file to another user";
  }
  ASSERT_EQ(chmod(dossier.chemin().c_str(), 0700), 0);
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  ASSERT_EQ(mkdir((dossier / "victime").c_str(), 0700), 0);
  const std::string notes = dossier / "victime/notes.html";
  EcrireFichier(notes, "notes");
  const std::string partage = dossier / "partage";
  ASSERT_EQ(mkdir(partage.c_str(), 0700), 0);
  const std::string lien = partage + "/page.html";
  ASSERT_EQ(symlink(notes.c_str(), lien.c_str()), 0);
  if (c.lien != 0) {
    ASSERT_EQ(lchown(lien.c_str(), c.lien, c.lien), 0);
  }
  if (c.dossier != 0) {
    ASSERT_EQ(chown(partage.c_str(), c.dossier, c.dossier), 0);
  }
  ASSERT_EQ(chmod(partage.c_str(), c.mode), 0);
  std::string page = lien;
  if (c.chaine) {
    page = dossier / "entree.html";
    ASSERT_EQ(symlink(lien.c_str(), page.c_str()), 0);
  }

  essai::Issue issue = Convertir(source, page);
  if (c.refus == nullptr) {
    EXPECT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_TRUE(EstPage(LireFichier(notes), page));
  } else {
    EchecSignale(issue, "cannot write '" + page + "': the symbolic link '" + lien + "'");
    EXPECT_NE(issue.erreurs.find(c.refus), std::string::npos) << issue.erreurs;
    EXPECT_EQ(LireFichier(notes), "notes");
  }
  EXPECT_EQ(fs::read_symlink(lien), notes);
  EXPECT_EQ(Entrees(partage), std::set<std::string>{"page.html"});
  EXPECT_EQ(Entrees(dossier / "victime"), std::set<std::string>{"notes.html"});
  chmod(partage.c_str(), 0700);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LienALaPage,
    ::testing::Values(
        CasLien{"Prive", 0700, 0, 0, false, nullptr},
        CasLien{"LisibleParTous", 0755, 0, 0, false, nullptr},
        CasLien{"ChainePrivee", 0755, 0, 0, true, nullptr},
        // A project directory shared with the group: any member may swap it.
        CasLien{"DossierDuGroupe", 0770, 0, 0, false, "its group can write (mode 0770)"},
        CasLien{"DossierOuvertAuxAutres", 0757, 0, 0, false, "others can write (mode 0757)"},
        // As /tmp: the sticky bit stops no one from making a link of their own.
        CasLien{"DossierCollant", 01777, 0, 0, false, "(mode 1777)"},
        CasLien{"AuBoutDUneChaine", 01777, 0, 0, true, "(mode 1777)"},
        // Root converting in a user's directory.
        CasLien{"DossierDUnUtilisateur", 0755, kAutre, kAutre, false,
                "lies in a directory that belongs to uid 4243"},
        CasLien{"LienDUnAutre", 0755, 0, kAutre, false, "belongs to uid 4243"}),
    [](const ::testing::TestParamInfo<CasLien>& info) { return info.param.quoi; });

// An attacker makes and removes a link at the page in a loop, in a
// directory others can write (the page in /tmp): the first look at the
// page finds nothing, the link is back for every look after it. The
// interposer removes the link for quelvar's first call that names it and
// puts it back at once, so that this happens on every run. Whatever quelvar
// makes of it, the file the link leads to keeps its bytes.
TEST_F(EssaiPage, LienQuiReparaitApresLePremierRegard) {
  ASSERT_EQ(chmod(dossier.chemin().c_str(), 0700), 0);
  const std::string source = dossier / "s.cpp";
  EcrireFichier(source, "int x;\n");
  ASSERT_EQ(mkdir((dossier / "victime").c_str(), 0700), 0);
  const std::string notes = dossier / "victime/notes.html";
  EcrireFichier(notes, "notes");
  const std::string partage = dossier / "tmp";
  ASSERT_EQ(mkdir(partage.c_str(), 0700), 0);
  ASSERT_EQ(chmod(partage.c_str(), 01777), 0);
  const std::string lien = partage + "/page.html";
  ASSERT_EQ(symlink(notes.c_str(), lien.c_str()), 0);

  essai::Issue issue = Convertir(source, lien,
                                 essai_page::Intercepte({{"QUELVAR_ESSAI_LIEN_FUYANT", lien},
                                                         {"QUELVAR_ESSAI_LIEN_CIBLE", notes}}));
  EXPECT_EQ(issue.signal, 0);
  EXPECT_EQ(LireFichier(notes), "notes") << "exit " << issue.code << ": " << issue.erreurs;
  EXPECT_EQ(Entrees(dossier / "victime"), std::set<std::string>{"notes.html"});
  // The page took the link's place, or nothing changed.
  if (issue.code == 0) {
    EXPECT_TRUE(EstPage(LireFichier(lien), lien));
    EXPECT_FALSE(fs::is_symlink(lien));
  }
  EXPECT_EQ(Entrees(partage), std::set<std::string>{"page.html"});
  chmod(partage.c_str(), 0700);
}

}  // namespace
