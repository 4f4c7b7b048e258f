// Nothing of a run stays in the page's directory: not after a signal that
// ends it, not after hundreds of SIGKILLs once the next run has passed, not
// after a kill between the link of its unnamed page and the rename; and no
// run ever removes what a live run holds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "client/page/EssaiPage.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOUS_SANITIZER 1
#endif
#endif
#if !defined(SOUS_SANITIZER) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define SOUS_SANITIZER 1
#endif
#ifndef SOUS_SANITIZER
#define SOUS_SANITIZER 0
#endif

namespace {

using essai::EcrireFichier;
using essai::LireFichier;
using essai_page::EssaiPage;
using essai_page::Variables;

// Someone else, for the case that needs root to give a file away.
constexpr uid_t kAutre = 4243;

// How the temporary page is made: unnamed (the file systems of the tests
// have them), or named, as where the file system has none.
enum class Maniere { kAnonyme, kNommee };

Variables Pour(Maniere maniere, Variables variables = {}) {
  if (maniere == Maniere::kNommee) variables.emplace_back("QUELVAR_ESSAI_SANS_TMPFILE", "1");
  return variables.empty() ? variables : essai_page::Intercepte(variables);
}

const char* Nom(Maniere maniere) { return maniere == Maniere::kAnonyme ? "Anonyme" : "Nommee"; }

// Opens the named pipe for writing once its reader has opened it, within
// half a minute; -1 when no reader came.
int OuvrirQuandLu(const std::string& tube) {
  for (int essai = 0; essai < 3000; ++essai) {
    int fd = open(tube.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    if (errno != ENXIO) return -1;
    usleep(10000);
  }
  return -1;
}

// No core from the signals that dump one, for the lifetime of the object.
class SansCore {
 public:
  SansCore() {
    getrlimit(RLIMIT_CORE, &avant_);
    rlimit zero{0, avant_.rlim_max};
    setrlimit(RLIMIT_CORE, &zero);
  }
  ~SansCore() { setrlimit(RLIMIT_CORE, &avant_); }
  SansCore(const SansCore&) = delete;
  SansCore& operator=(const SansCore&) = delete;

 private:
  rlimit avant_;
};

class Restes : public EssaiPage {
 protected:
  void SetUp() override {
    EssaiPage::SetUp();
    ASSERT_EQ(chmod(dossier.chemin().c_str(), 0700), 0);
    EcrireFichier(source_, "#include <map>\nint x;\n");
    EcrireFichier(page_, avant_);
    ASSERT_EQ(chmod(page_.c_str(), 0640), 0);
  }

  // The names in the page's directory that are this program's temporary
  // pages.
  int Provisoires() {
    int nombre = 0;
    for (const std::string& nom : Entrees(dossier.chemin()))
      nombre += nom.rfind(".quelvar-", 0) == 0;
    return nombre;
  }

  // The next run, in the same directory, of a page of its own.
  void RunSuivant() {
    const std::string autre = dossier / "autre.html";
    essai::Issue issue = Convertir(source_, autre);
    ASSERT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_TRUE(EstPage(LireFichier(autre), autre));
  }

  const std::string source_ = dossier / "s.cpp";
  const std::string page_ = dossier / "page.html";
  const std::string avant_ = "<p>avant</p>\r\n";
};

// Every signal whose default action ends the process, sent mid-run (the
// source a pipe kept open), in both manners: the run ends by that signal,
// the page keeps its bytes, and once the next run has passed nothing is
// left. The handled ones leave nothing even before it; those that dump a
// core (SIGXCPU, what `ulimit -t` sends) are not handled, and leave the
// named page to the next run.
struct CasSignal {
  const char* quoi;
  int signal;
  bool traite;
};

void PrintTo(const CasSignal& c, std::ostream* os) { *os << c.quoi; }
void PrintTo(Maniere maniere, std::ostream* os) { *os << Nom(maniere); }

class SignalFatal : public Restes,
                    public ::testing::WithParamInterface<std::tuple<CasSignal, Maniere>> {};

TEST_P(SignalFatal, RienNeResteApresLeRunSuivant) {
  const auto& [cas, maniere] = GetParam();
  SansCore sans_core;
  const std::string tube = dossier / "tube.cpp";
  ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
  const std::set<std::string> entrees = Entrees(dossier.chemin());
  const pid_t pid = Lancer(tube, page_, Pour(maniere));
  // Under way once the reader has the pipe: the temporary page is made.
  const int ecrivain = OuvrirQuandLu(tube);
  ASSERT_GE(ecrivain, 0);
  EXPECT_EQ(write(ecrivain, "int x;\n", 7), 7);
  EXPECT_EQ(Provisoires(), maniere == Maniere::kNommee ? 1 : 0);
  kill(pid, cas.signal);
  essai::Issue issue = Attendre(pid);
  close(ecrivain);
  EXPECT_EQ(issue.signal, cas.signal) << issue.code << issue.erreurs;
  EXPECT_EQ(LireFichier(page_), avant_);
  EXPECT_EQ(Mode(page_), 0640u);
  if (cas.traite) {
    EXPECT_EQ(Entrees(dossier.chemin()), entrees);
  }
  RunSuivant();
  std::set<std::string> apres = entrees;
  apres.insert("autre.html");
  EXPECT_EQ(Entrees(dossier.chemin()), apres);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignalFatal,
    ::testing::Combine(
        ::testing::Values(CasSignal{"Hup", SIGHUP, true}, CasSignal{"Int", SIGINT, true},
                          CasSignal{"Term", SIGTERM, true}, CasSignal{"Alrm", SIGALRM, true},
                          CasSignal{"Usr1", SIGUSR1, true}, CasSignal{"Usr2", SIGUSR2, true},
                          CasSignal{"Vtalrm", SIGVTALRM, true}, CasSignal{"Prof", SIGPROF, true},
                          CasSignal{"Io", SIGIO, true}, CasSignal{"Pwr", SIGPWR, true},
                          CasSignal{"Stkflt", SIGSTKFLT, true}, CasSignal{"RtMin", SIGRTMIN, true},
                          CasSignal{"RtMinPlus3", SIGRTMIN + 3, true},
                          CasSignal{"RtMax", SIGRTMAX, true},
                          CasSignal{"XcpuSansGestionnaire", SIGXCPU, false},
                          CasSignal{"Kill", SIGKILL, false}),
        ::testing::Values(Maniere::kAnonyme, Maniere::kNommee)),
    [](const ::testing::TestParamInfo<std::tuple<CasSignal, Maniere>>& info) {
      return std::string(std::get<0>(info.param).quoi) + Nom(std::get<1>(info.param));
    });

// SIGKILL again and again at any moment of a run: whatever each left, the
// page is the old one or a whole new one, and the next run leaves nothing
// but the files of the test.
class Tues : public Restes, public ::testing::WithParamInterface<Maniere> {};

TEST_P(Tues, CentsDeSigkill) {
  const Maniere maniere = GetParam();
  std::string texte;
  // Big enough that a run spends most of its time converting, with the
  // page unnamed, rather than starting: the kills are drawn over a whole
  // run, so every step of it is hit whatever the size, and the window
  // between the link and the rename is the same at any size. A larger
  // source only makes each run longer, many times so where every Sleep(0)
  // yields (PLATEFORME_SANS).
  for (int i = 0; i < 4000; ++i) texte += "int x" + std::to_string(i) + " = a<<" + "b; // c\n";
  EcrireFichier(source_, texte);
  const std::set<std::string> entrees = Entrees(dossier.chemin());
  // How long a whole run takes here, so that the kills fall all along one.
  const auto debut = std::chrono::steady_clock::now();
  ASSERT_EQ(Convertir(source_, dossier / "mesure.html", Pour(maniere)).code, 0);
  const auto duree = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::steady_clock::now() - debut)
                         .count();
  ASSERT_EQ(unlink((dossier / "mesure.html").c_str()), 0);
  std::mt19937 hasard(42);
  std::uniform_int_distribution<long> delai(0, duree);
  const int tours = SOUS_SANITIZER ? 50 : 200;
  int laisses = 0, remplacees = 0;
  for (int tour = 0; tour < tours; ++tour) {
    const pid_t pid = Lancer(source_, page_, Pour(maniere));
    std::this_thread::sleep_for(std::chrono::microseconds(delai(hasard)));
    kill(pid, SIGKILL);
    Attendre(pid);
    const std::string lue = LireFichier(page_);
    if (lue != avant_) {
      ASSERT_TRUE(EstPage(lue, page_)) << "run " << tour << ": a page cut short";
      ++remplacees;
      EcrireFichier(page_, avant_);
    }
    const std::string sien = ".quelvar-" + std::to_string(pid) + "-";
    for (const std::string& nom : Entrees(dossier.chemin())) laisses += nom.rfind(sien, 0) == 0;
  }
  std::printf("%d SIGKILLs (%s): %d after the rename, %d left a temporary page\n", tours,
              Nom(maniere), remplacees, laisses);
  RunSuivant();
  std::set<std::string> apres = entrees;
  apres.insert("autre.html");
  EXPECT_EQ(Entrees(dossier.chemin()), apres);
}

INSTANTIATE_TEST_SUITE_P(Manieres, Tues, ::testing::Values(Maniere::kAnonyme, Maniere::kNommee),
                         [](const ::testing::TestParamInfo<Maniere>& info) {
                           return Nom(info.param);
                         });

// A kill between the link of the unnamed page and its rename (the
// interposer raises SIGKILL at the rename) leaves one file; the next run
// removes it.
TEST_F(Restes, TueEntreLeLienEtLeRenommage) {
  const std::set<std::string> entrees = Entrees(dossier.chemin());
  essai::Issue issue =
      Convertir(source_, page_, essai_page::Intercepte({{"QUELVAR_ESSAI_RENOMMAGE", "tuer"}}));
  EXPECT_EQ(issue.signal, SIGKILL);
  EXPECT_EQ(LireFichier(page_), avant_);
  EXPECT_EQ(Provisoires(), 1);
  RunSuivant();
  std::set<std::string> apres = entrees;
  apres.insert("autre.html");
  EXPECT_EQ(Entrees(dossier.chemin()), apres);
}

// A live run's temporary page, named all along (the manner without unnamed
// files) or only between its link and its rename, outlives any number of
// other runs in its directory, and is renamed over its page at the end.
class Vivant : public Restes, public ::testing::WithParamInterface<Maniere> {};

TEST_P(Vivant, SonFichierNEstJamaisRetire) {
  const Maniere maniere = GetParam();
  const std::string attente = dossier / "attente";
  ASSERT_EQ(mkfifo(attente.c_str(), 0600), 0);
  pid_t pid;
  int ecrivain;
  if (maniere == Maniere::kNommee) {
    // Held mid-conversion by its source, a pipe kept open.
    const std::string tube = dossier / "tube.cpp";
    ASSERT_EQ(mkfifo(tube.c_str(), 0600), 0);
    pid = Lancer(tube, page_, Pour(maniere));
    ecrivain = OuvrirQuandLu(tube);
    ASSERT_GE(ecrivain, 0);
    EXPECT_EQ(write(ecrivain, "int x;\n", 7), 7);
  } else {
    // Held between the link and the rename, until the test lets it go on.
    pid = Lancer(source_, page_, essai_page::Intercepte({{"QUELVAR_ESSAI_RENOMMAGE", attente}}));
    ecrivain = OuvrirQuandLu(attente);
    ASSERT_GE(ecrivain, 0);
  }
  ASSERT_EQ(Provisoires(), 1);
  for (Maniere autre : {Maniere::kAnonyme, Maniere::kNommee}) {
    SCOPED_TRACE(Nom(autre));
    const std::string page = dossier / "autre.html";
    essai::Issue issue = Convertir(source_, page, Pour(autre));
    EXPECT_EQ(issue.code, 0) << issue.erreurs;
    EXPECT_EQ(Provisoires(), 1);
  }
  if (maniere == Maniere::kAnonyme) {
    EXPECT_EQ(write(ecrivain, "x", 1), 1);
  }
  close(ecrivain);
  essai::Issue issue = Attendre(pid);
  EXPECT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_TRUE(EstPage(LireFichier(page_), page_));
  EXPECT_EQ(Provisoires(), 0);
}

INSTANTIATE_TEST_SUITE_P(Manieres, Vivant, ::testing::Values(Maniere::kAnonyme, Maniere::kNommee),
                         [](const ::testing::TestParamInfo<Maniere>& info) {
                           return Nom(info.param);
                         });

// A run removes only what its own kind left: its name form exactly, a
// regular file, the user's own.
TEST_F(Restes, SeulementSesPropresRestes) {
  const std::string reste = dossier / ".quelvar-12-0123456789abcdef.tmp";
  EcrireFichier(reste, "reste");
  const std::set<std::string> gardes = {
      ".quelvar-12-0123456789abcde.tmp", ".quelvar--0123456789abcdef.tmp",
      ".quelvar-12-0123456789ABCDEF.tmp", ".quelvar-12-0123456789abcdef.tmp~",
      "quelvar-12-0123456789abcdef.tmp"};
  for (const std::string& nom : gardes) EcrireFichier(dossier / nom, "a garder");
  const std::string lien = dossier / ".quelvar-13-0123456789abcdef.tmp";
  ASSERT_EQ(symlink(reste.c_str(), lien.c_str()), 0);
  const std::string autrui = dossier / ".quelvar-14-0123456789abcdef.tmp";
  if (geteuid() == 0) {
    EcrireFichier(autrui, "a autrui");
    ASSERT_EQ(chown(autrui.c_str(), kAutre, kAutre), 0);
  }
  RunSuivant();
  const std::set<std::string> entrees = Entrees(dossier.chemin());
  EXPECT_EQ(entrees.count(".quelvar-12-0123456789abcdef.tmp"), 0u);
  for (const std::string& nom : gardes) EXPECT_EQ(entrees.count(nom), 1u) << nom;
  EXPECT_EQ(entrees.count(".quelvar-13-0123456789abcdef.tmp"), 1u);
  if (geteuid() == 0) {
    EXPECT_EQ(entrees.count(".quelvar-14-0123456789abcdef.tmp"), 1u);
  }
}

}  // namespace
