// A page that no new file beside it can stand in for is written in place,
// from a complete copy: the user's own page in a directory the user cannot
// write (as before the page was ever replaced), a page whose owner a new
// file could not keep. The room is reserved before the old text is
// touched, so a full disk leaves the page as it was; another user's page in
// a sticky directory stays refused.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <string>

#include "client/page/EssaiPage.h"
#include "support/Shell.h"

namespace {

using essai::EcrireFichier;
using essai::LireFichier;
using essai_page::EssaiPage;
using essai_page::Variables;

// Others, for the cases that need root to give a file away.
constexpr uid_t kAutre = 4243;
constexpr gid_t kAutreGroupe = 4244;
constexpr uid_t kProprietaireDuDossier = 4245;

ino_t Inoeud(const std::string& chemin) {
  struct stat etat;
  return stat(chemin.c_str(), &etat) == 0 ? etat.st_ino : 0;
}

class EnPlace : public EssaiPage {
 protected:
  void SetUp() override {
    EssaiPage::SetUp();
    ASSERT_EQ(chmod(dossier.chemin().c_str(), 0700), 0);
    EcrireFichier(source_, "#include <map>\nint x;\n");
    ASSERT_EQ(mkdir(fige_.c_str(), 0755), 0);
  }
  void TearDown() override { chmod(fige_.c_str(), 0755); }

  // The variables of a run whose temporary file goes to a directory of the
  // test's own, with what the case adds.
  Variables Ailleurs(Variables variables = {}) {
    variables.emplace_back("TMPDIR", ailleurs_.chemin().string());
    return variables;
  }

  const std::string source_ = dossier / "s.cpp";
  // The page's directory, which the cases make unwritable.
  const std::string fige_ = dossier / "fige";
  const std::string page_ = fige_ + "/page.html";
  essai::RepertoireTemporaire ailleurs_;
};

// The user's own page in a directory that takes no new file: a directory
// of mode 0555 (for a user: root writes there anyway) or one where the
// interposer refuses every creation (for anyone, root included). The page
// keeps its file, its mode and nothing is left anywhere, whether the new
// text is shorter or longer than the old.
struct CasDossier {
  const char* quoi;
  bool intercepte;  // else the directory's mode alone
};

void PrintTo(const CasDossier& c, std::ostream* os) { *os << c.quoi; }

class DossierSansEcriture : public EnPlace, public ::testing::WithParamInterface<CasDossier> {};

TEST_P(DossierSansEcriture, PageEcriteEnPlace) {
  const CasDossier& c = GetParam();
  if (!c.intercepte && geteuid() == 0) GTEST_SKIP() << "root writes a directory of mode 0555";
  const Variables variables =
      Ailleurs(c.intercepte ? essai_page::Intercepte({{"QUELVAR_ESSAI_SANS_CREATION", fige_}})
                            : Variables{});
  for (const std::string& avant : {std::string("avant"), std::string(200000, 'x')}) {
    SCOPED_TRACE(avant.size());
    ASSERT_EQ(chmod(fige_.c_str(), 0755), 0);
    EcrireFichier(page_, avant);
    ASSERT_EQ(chmod(page_.c_str(), 0644), 0);
    ASSERT_EQ(chmod(fige_.c_str(), 0555), 0);
    const ino_t inoeud = Inoeud(page_);
    essai::Issue issue = Convertir(source_, page_, variables);
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_EQ(issue.erreurs, "");
    EXPECT_TRUE(EstPage(LireFichier(page_), page_));
    EXPECT_EQ(Inoeud(page_), inoeud);
    EXPECT_EQ(Mode(page_), 0644u);
    EXPECT_EQ(Entrees(fige_), std::set<std::string>{"page.html"});
    EXPECT_EQ(Entrees(ailleurs_.chemin()), std::set<std::string>{});
  }
  // A page the user may not write either stays refused, untouched.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(page_.c_str(), 0444), 0);
    const std::string avant = LireFichier(page_);
    EchecSignale(Convertir(source_, page_, variables), "Permission denied");
    EXPECT_EQ(LireFichier(page_), avant);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, DossierSansEcriture,
                         ::testing::Values(CasDossier{"Mode0555", false},
                                           CasDossier{"CreationRefusee", true}),
                         [](const ::testing::TestParamInfo<CasDossier>& info) {
                           return info.param.quoi;
                         });

// Another user's page in a sticky directory is refused, as the kernel's
// protected_regular would refuse to open it for writing, unless it is the
// directory owner's.
TEST_F(EnPlace, PageDAutruiDansUnDossierCollant) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives files to other users";
  const Variables variables =
      Ailleurs(essai_page::Intercepte({{"QUELVAR_ESSAI_SANS_CREATION", fige_}}));
  ASSERT_EQ(chown(fige_.c_str(), kProprietaireDuDossier, kProprietaireDuDossier), 0);
  ASSERT_EQ(chmod(fige_.c_str(), 01777), 0);
  for (uid_t proprietaire : {kAutre, kProprietaireDuDossier}) {
    SCOPED_TRACE(proprietaire);
    EcrireFichier(page_, "avant");
    ASSERT_EQ(chown(page_.c_str(), proprietaire, proprietaire), 0);
    ASSERT_EQ(chmod(page_.c_str(), 0666), 0);
    essai::Issue issue = Convertir(source_, page_, variables);
    if (proprietaire == kAutre) {
      EchecSignale(issue, "cannot replace '" + page_ + "': Permission denied");
      EXPECT_EQ(LireFichier(page_), "avant");
    } else {
      EXPECT_EQ(issue.code, 0) << issue.erreurs;
      EXPECT_TRUE(EstPage(LireFichier(page_), page_));
    }
    EXPECT_EQ(Entrees(fige_), std::set<std::string>{"page.html"});
  }
}

// A page whose owner the new file cannot be given (the interposer makes
// every fchown fail, as for a user who may not give a file away) is
// written in place: it keeps its owner and group.
TEST_F(EnPlace, ProprietaireQuiNePeutEtreDonne) {
  if (geteuid() != 0) GTEST_SKIP() << "only root gives a file to another user";
  EcrireFichier(page_, "avant");
  ASSERT_EQ(chown(page_.c_str(), kAutre, kAutreGroupe), 0);
  ASSERT_EQ(chmod(page_.c_str(), 0640), 0);
  const ino_t inoeud = Inoeud(page_);
  essai::Issue issue = Convertir(
      source_, page_, Ailleurs(essai_page::Intercepte({{"QUELVAR_ESSAI_SANS_FCHOWN", "1"}})));
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_TRUE(EstPage(LireFichier(page_), page_));
  EXPECT_EQ(Inoeud(page_), inoeud);
  struct stat etat;
  ASSERT_EQ(stat(page_.c_str(), &etat), 0);
  EXPECT_EQ(etat.st_uid, kAutre);
  EXPECT_EQ(etat.st_gid, kAutreGroupe);
  EXPECT_EQ(etat.st_mode & 07777, 0640u);
  EXPECT_EQ(Entrees(fige_), std::set<std::string>{"page.html"});
}

// A full disk under a page written in place (a tmpfs of 64 KiB, mounted in a
// mount namespace of the test's own, which quelvar reaches from outside
// through /proc/PID/root; the interposer stands for the directory the user
// cannot write): the reservation fails before the old text is touched, so
// the page keeps its bytes.
TEST_F(EnPlace, DisquePleinAvantLePremierOctet) {
  std::filesystem::current_path(dossier.chemin());
  const char* espace = geteuid() == 0 ? "-m" : "-Urm";
  if (std::system((std::string("unshare ") + espace + " true 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no mount namespace can be made here (unshare " << espace << ")";
  }
  std::string texte;
  for (int i = 0; i < 3000; ++i) texte += "int x" + std::to_string(i) + " = a<<b; // \xE9t\xE9\n";
  EcrireFichier(source_, texte);
  using essai::PourLeShell;
  const std::string pret = dossier / "pret";
  // Mounts and fills, says so, and waits to be ended: one process all along
  // (unshare and sh exec), so that its number is the namespace's way in.
  const std::string script = "mount -t tmpfs -o size=64k tmpfs " + PourLeShell(fige_) +
                             " || exit 77; " + "printf 'avant\\r\\n' > " + PourLeShell(page_) +
                             " && head -c 40000 /dev/zero > " +
                             PourLeShell(fige_ + "/remplissage") + " && : > " + PourLeShell(pret) +
                             " && exec sleep 300; exit 78";
  const pid_t espace_pid = fork();
  ASSERT_GE(espace_pid, 0);
  if (espace_pid == 0) {
    execlp("unshare", "unshare", espace, "sh", "-c", script.c_str(), nullptr);
    _exit(127);
  }
  // Ended with the test, however the test ends.
  struct Fin {
    pid_t pid;
    ~Fin() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } fin{espace_pid};
  int etat = 0;
  for (int essai = 0; essai < 3000 && access(pret.c_str(), F_OK) != 0; ++essai) {
    if (waitpid(espace_pid, &etat, WNOHANG) == espace_pid) {
      fin.pid = 0;  // collected already
      if (WIFEXITED(etat) && WEXITSTATUS(etat) == 77) GTEST_SKIP() << "tmpfs cannot be mounted";
      FAIL() << "the namespace ended early: " << etat;
    }
    usleep(10000);
  }
  const std::string dedans = "/proc/" + std::to_string(espace_pid) + "/root";
  const std::string fige = dedans + fige_;
  const std::string page = dedans + page_;
  essai::Issue issue = Convertir(
      source_, page, Ailleurs(essai_page::Intercepte({{"QUELVAR_ESSAI_SANS_CREATION", fige}})));
  EXPECT_EQ(issue.code, 1);
  EXPECT_EQ(issue.erreurs, "quelvar: cannot write '" + page + "': No space left on device\n");
  EXPECT_EQ(LireFichier(page), "avant\r\n");
  EXPECT_EQ(Entrees(fige), (std::set<std::string>{"page.html", "remplissage"}));
  EXPECT_EQ(Entrees(ailleurs_.chemin()), std::set<std::string>{});
}

}  // namespace
