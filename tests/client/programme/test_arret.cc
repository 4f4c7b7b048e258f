// The first failure of any stage ends the run, whatever the source still
// holds or may never send: a page that cannot be written, a component that
// cannot be obtained, a page whose reader went away (which ends the run
// quietly, as a filter's). The built programs, sources that never end
// (named pipes fed or held by the test, /dev/zero), a registry and a
// directory of the test's own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "client/support/Processus.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"
#include "support/VariableTemporaire.h"

namespace {

using essai::Issue;
using essai::LireFichier;

const std::string kBinaires = QUELVAR_REPERTOIRE_BINAIRES;
const std::string kQuelvar = kBinaires + "/quelvar";

// What quelvar reads.
enum class Source {
  Infinie,       // a named pipe the test fills for as long as it is read
  Muette,        // a named pipe the test holds open and never writes
  SansEcrivain,  // a named pipe nobody opens for writing
  Zeros,         // /dev/zero: endless, and never a line feed
};

// Where quelvar writes, or what fails before.
enum class Cible {
  DisquePlein,    // /dev/full
  SansComposant,  // a page in the directory, an empty registry
  TailleLimitee,  // a page in the directory, beyond the file-size limit
  TubeQuitte,     // a named pipe whose reader takes one byte and leaves
};

struct Arret {
  const char* nom;
  Source source;
  Cible cible;
  const char* message;  // in the one line of an exit 1; "" for the quiet end
};

void PrintTo(const Arret& a, std::ostream* os) { *os << a.nom; }

// SIGPIPE ignored in the test process while it lives, so that the feeder
// of a pipe quelvar closed gets EPIPE instead of ending the test; children
// still get the signal's default (essai::Lancer sets it).
class SigpipeIgnore {
 public:
  SigpipeIgnore() { avant_ = ::signal(SIGPIPE, SIG_IGN); }
  ~SigpipeIgnore() { ::signal(SIGPIPE, avant_); }
  SigpipeIgnore(const SigpipeIgnore&) = delete;
  SigpipeIgnore& operator=(const SigpipeIgnore&) = delete;

 private:
  sighandler_t avant_;
};

class Arrets : public ::testing::TestWithParam<Arret> {
 protected:
  void Enregistrer() {
    const std::string enregistreur = kBinaires + "/enregistreur";
    Issue issue =
        essai::Executer(enregistreur, {enregistreur, kBinaires + "/Oustrane.so"}, dossier.chemin());
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }

  // Until fini: opens the named pipe for writing once quelvar reads it,
  // then fills it (ecrire) or holds it, until quelvar closed it or the run
  // ended. Its descriptors are closed on exec, as LireUnOctet's: a child
  // started meanwhile must not hold an end of its own pipes.
  void Alimenter(const std::string& tube, bool ecrire) {
    int fd = -1;
    while (!fini.load() && (fd = open(tube.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0)
      usleep(1000);
    if (fd < 0) return;
    const std::string lignes = [] {
      std::string texte;
      while (texte.size() < 4096) texte += "int x = a<<b; // if\n";
      return texte;
    }();
    while (!fini.load()) {
      pollfd attente = {fd, static_cast<short>(ecrire ? POLLOUT : 0), 0};
      if (poll(&attente, 1, 10) < 0 || (attente.revents & (POLLERR | POLLHUP)) != 0) break;
      if (ecrire && (attente.revents & POLLOUT) != 0 &&
          write(fd, lignes.data(), lignes.size()) < 0 && errno != EAGAIN) {
        break;
      }
    }
    close(fd);
  }

  // Until fini: opens the named pipe for reading, takes one byte and
  // leaves.
  void LireUnOctet(const std::string& tube) {
    const int fd = open(tube.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    while (!fini.load()) {
      pollfd attente = {fd, POLLIN, 0};
      char octet;
      if (poll(&attente, 1, 10) > 0 && read(fd, &octet, 1) == 1) break;
    }
    close(fd);
  }

  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
  std::atomic<bool> fini{false};
};

TEST_P(Arrets, LaPremiereDefaillanceTermineLaConversion) {
  const Arret& arret = GetParam();
  SigpipeIgnore sigpipe;
  std::optional<essai::RepertoireTemporaire> vide;
  std::optional<essai::VariableTemporaire> sans_registre;
  if (arret.cible == Cible::SansComposant) {
    vide.emplace();
    sans_registre.emplace("PLATEFORME_REGISTRE", (*vide / "registre.sqlite").c_str());
  } else {
    Enregistrer();
  }
  std::string source = "/dev/zero";
  if (arret.source != Source::Zeros) {
    source = dossier / "source.cpp";
    ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
  }
  std::string page = "/dev/full";
  // A page that is a file: it must keep every byte, and nothing be left
  // beside it.
  const bool fichier = arret.cible == Cible::SansComposant || arret.cible == Cible::TailleLimitee;
  const std::string avant = "<p>avant</p>\r\n";
  if (fichier) {
    page = dossier / "page.html";
    essai::EcrireFichier(page, avant);
  }
  const auto entrees = [&] {
    std::set<std::string> noms;
    for (const auto& e : std::filesystem::directory_iterator(dossier.chemin())) {
      const std::string nom = e.path().filename().string();
      if (nom != ".stdout" && nom != ".stderr") noms.insert(nom);
    }
    return noms;
  };
  const std::set<std::string> avant_entrees = entrees();
  if (arret.cible == Cible::TubeQuitte) {
    page = dossier / "page.html";
    ASSERT_EQ(mkfifo(page.c_str(), 0600), 0);
  }

  std::thread alimentation;
  if (arret.source == Source::Infinie || arret.source == Source::Muette) {
    alimentation = std::thread([&] { Alimenter(source, arret.source == Source::Infinie); });
  }
  std::thread lecture;
  if (arret.cible == Cible::TubeQuitte) lecture = std::thread([&] { LireUnOctet(page); });
  essai::Lancement lancement;
  if (arret.cible == Cible::TailleLimitee) lancement.taille_fichier_max = 64 << 10;
  const pid_t pid = essai::Lancer(kQuelvar, {kQuelvar, source, page}, dossier.chemin(), lancement);
  // A watchdog, never a measure: a run that does not end is the fault
  // looked for, and must not hang the suite.
  bool tue = false;
  std::mutex verrou;
  std::condition_variable fin;
  std::thread garde([&] {
    std::unique_lock<std::mutex> l(verrou);
    if (!fin.wait_for(l, std::chrono::seconds(120), [&] { return fini.load(); })) {
      tue = true;
      kill(pid, SIGKILL);
    }
  });
  Issue issue = essai::Attendre(pid, dossier.chemin());
  {
    std::lock_guard<std::mutex> l(verrou);
    fini.store(true);
  }
  fin.notify_one();
  garde.join();
  if (alimentation.joinable()) alimentation.join();
  if (lecture.joinable()) lecture.join();

  ASSERT_FALSE(tue) << "the run did not end";
  if (*arret.message == '\0') {
    EXPECT_EQ(issue.signal, SIGPIPE) << issue.erreurs;
    EXPECT_EQ(issue.erreurs, "");
  } else {
    EXPECT_EQ(issue.code, 1);
    EXPECT_EQ(issue.erreurs.rfind("quelvar: ", 0), 0u) << issue.erreurs;
    EXPECT_EQ(std::count(issue.erreurs.begin(), issue.erreurs.end(), '\n'), 1) << issue.erreurs;
    EXPECT_NE(issue.erreurs.find(arret.message), std::string::npos) << issue.erreurs;
  }
  if (fichier) {
    EXPECT_EQ(LireFichier(page), avant);
    EXPECT_EQ(entrees(), avant_entrees);
  }
}

const char kPlein[] = "cannot write '/dev/full': No space left on device";

INSTANTIATE_TEST_SUITE_P(
    Table, Arrets,
    ::testing::Values(
        Arret{"SourceInfinieDisquePlein", Source::Infinie, Cible::DisquePlein, kPlein},
        Arret{"SourceMuetteDisquePlein", Source::Muette, Cible::DisquePlein, kPlein},
        Arret{"SourceSansEcrivainDisquePlein", Source::SansEcrivain, Cible::DisquePlein, kPlein},
        Arret{"ZerosSansFinDeLigneDisquePlein", Source::Zeros, Cible::DisquePlein, kPlein},
        Arret{"SourceMuetteSansComposant", Source::Muette, Cible::SansComposant,
              "ValidationMotsCles"},
        Arret{"SourceSansEcrivainSansComposant", Source::SansEcrivain, Cible::SansComposant,
              "ValidationMotsCles"},
        Arret{"SourceInfiniePageTropGrande", Source::Infinie, Cible::TailleLimitee,
              "page.html': File too large"},
        Arret{"SourceInfinieTubeQuitte", Source::Infinie, Cible::TubeQuitte, ""}),
    [](const ::testing::TestParamInfo<Arret>& info) { return info.param.nom; });

// The filter's case itself: an endless source on standard input, the page
// on standard output, and a reader that takes ten bytes. quelvar ends as
// cat would: by SIGPIPE, without a word, or, started with SIGPIPE ignored,
// with status 1 and still without a word. timeout(1) is the watchdog.
TEST(Filtre, SortieFermeeParSonLecteurSansMessage) {
  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
  const std::string enregistreur = kBinaires + "/enregistreur";
  ASSERT_EQ(
      essai::Executer(enregistreur, {enregistreur, kBinaires + "/Oustrane.so"}, dossier.chemin())
          .code,
      0);
  using essai::PourLeShell;
  // The signal's default for the shell and its children, whatever the test
  // process had: a shell cannot restore what it was started ignoring.
  const sighandler_t avant = ::signal(SIGPIPE, SIG_DFL);
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore ? "SIGPIPE ignored" : "SIGPIPE as it comes");
    const std::string script = std::string(ignore ? "trap '' PIPE; " : "") +
                               "yes 'int x;' 2>/dev/null | " + PourLeShell(kQuelvar) +
                               " /dev/stdin /dev/stdout 2> " + PourLeShell(dossier / "erreurs") +
                               " | head -c 10 > " + PourLeShell(dossier / "lu") +
                               "; echo ${PIPESTATUS[1]} > " + PourLeShell(dossier / "code");
    const std::string commande =
        "timeout -s KILL 120 bash -c " + PourLeShell(script) + " < /dev/null";
    ASSERT_EQ(std::system(commande.c_str()), 0) << "the run did not end";
    EXPECT_EQ(LireFichier(dossier / "lu"), "<html>\r\n  ");
    EXPECT_EQ(LireFichier(dossier / "erreurs"), "");
    EXPECT_EQ(LireFichier(dossier / "code"), ignore ? "1\n" : "141\n");
  }
  ::signal(SIGPIPE, avant);
}

}  // namespace
