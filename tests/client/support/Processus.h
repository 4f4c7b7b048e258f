// Runs a built program as a child process and collects what it left: exit
// code (or signal), standard output and standard error. The child inherits
// the environment, so a RegistreTemporaire in the test reaches it.
#ifndef TESTS_CLIENT_SUPPORT_PROCESSUS_H_
#define TESTS_CLIENT_SUPPORT_PROCESSUS_H_

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace essai {

struct Issue {
  int code = -1;   // exit code, or -1 when the child did not exit normally
  int signal = 0;  // the signal that ended the child, 0 when none
  std::string sortie;
  std::string erreurs;
};

inline std::string LireFichier(const std::string& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  std::ostringstream texte;
  texte << flux.rdbuf();
  return texte.str();
}

inline void EcrireFichier(const std::string& chemin, const std::string& octets) {
  std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
  flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  if (!flux) throw std::runtime_error("cannot write " + chemin);
}

// The processors a child may run on: all those allowed, or one of them, so
// that its threads take turns on it.
enum class Coeurs { Tous, UnSeul };

// How the child is started.
struct Lancement {
  Coeurs coeurs = Coeurs::Tous;
  // > 0: the largest file the child may write (RLIMIT_FSIZE), in bytes.
  rlim_t taille_fichier_max = 0;
  // Not empty: the child's working directory.
  std::string repertoire_courant;
  // SIGPIPE ignored in the child, as some programs start theirs; else its
  // default action, whatever the test process does with it.
  bool sigpipe_ignore = false;
};

// Starts programme with argv (argv[0] included, passed as given), its output
// going to files in repertoire, and returns its pid; Attendre collects it.
// REQUIRES: repertoire exists.
inline pid_t Lancer(const std::string& programme, const std::vector<std::string>& argv,
                    const std::string& repertoire, const Lancement& lancement = {}) {
  const std::string fichier_sortie = repertoire + "/.stdout";
  const std::string fichier_erreurs = repertoire + "/.stderr";
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int o = open(fichier_sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int e = open(fichier_erreurs.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0) _exit(126);
    if (lancement.coeurs == Coeurs::UnSeul) {
      cpu_set_t permis, un;
      CPU_ZERO(&un);
      if (sched_getaffinity(0, sizeof permis, &permis) == 0) {
        for (int c = 0; c < CPU_SETSIZE; ++c) {
          if (CPU_ISSET(c, &permis)) {
            CPU_SET(c, &un);
            break;
          }
        }
        if (sched_setaffinity(0, sizeof un, &un) != 0) _exit(125);
      }
    }
    if (!lancement.repertoire_courant.empty() && chdir(lancement.repertoire_courant.c_str()) != 0) {
      _exit(125);
    }
    ::signal(SIGPIPE, lancement.sigpipe_ignore ? SIG_IGN : SIG_DFL);
    if (lancement.taille_fichier_max > 0) {
      rlimit limite{lancement.taille_fichier_max, lancement.taille_fichier_max};
      if (setrlimit(RLIMIT_FSIZE, &limite) != 0) _exit(125);
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(programme.c_str(), args.data());
    _exit(127);
  }
  return pid;
}

// Waits for the child that Lancer started in repertoire and collects what
// it left (removing its output files).
inline Issue Attendre(pid_t pid, const std::string& repertoire) {
  const std::string fichier_sortie = repertoire + "/.stdout";
  const std::string fichier_erreurs = repertoire + "/.stderr";
  int etat = 0;
  while (waitpid(pid, &etat, 0) < 0) {
  }
  Issue issue;
  issue.code = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  issue.signal = WIFSIGNALED(etat) ? WTERMSIG(etat) : 0;
  issue.sortie = LireFichier(fichier_sortie);
  issue.erreurs = LireFichier(fichier_erreurs);
  unlink(fichier_sortie.c_str());
  unlink(fichier_erreurs.c_str());
  return issue;
}

// Runs programme with argv (argv[0] included, passed as given) and waits for
// it. With Coeurs::UnSeul, the child is pinned to one processor of those
// allowed. REQUIRES: repertoire exists.
inline Issue Executer(const std::string& programme, const std::vector<std::string>& argv,
                      const std::string& repertoire, Coeurs coeurs = Coeurs::Tous) {
  Lancement lancement;
  lancement.coeurs = coeurs;
  return Attendre(Lancer(programme, argv, repertoire, lancement), repertoire);
}

}  // namespace essai

#endif  // TESTS_CLIENT_SUPPORT_PROCESSUS_H_
