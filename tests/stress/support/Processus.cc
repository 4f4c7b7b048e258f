/*
 * Starts a program with its two outputs on pipes, gathers what it writes and reports how it ended.
 * The constructor forks and sets the child's limits before exec; Attendre then reads both pipes
 * until they close or the deadline passes, and reaps the child. The flag attendu_ records that
 * reaping, after which neither Signaler nor the destructor touches the pid. Executer chains these
 * steps, and the file helpers prepare inputs and read results.
 */
#include "stress/support/Processus.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace stress {

Processus::Processus(const std::vector<std::string>& argv, const Options& options)
    : delai_(options.delai_secondes) {
  int tubes[2][2];
  // Close-on-exec keeps the pipe ends out of the program, and out of others started meanwhile,
  // whose copy of a write end would hold back the end of file. The dup2 copies on 1 and 2 do not
  // carry the flag.
  if (pipe2(tubes[0], O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (pipe2(tubes[1], O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<char*> args;
  // Built before the fork because allocating is not async-signal-safe.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    dup2(tubes[0][1], 1);
    dup2(tubes[1][1], 2);
    if (options.processeur >= 0) {
      cpu_set_t un;
      CPU_ZERO(&un);
      CPU_SET(options.processeur, &un);
      if (sched_setaffinity(0, sizeof un, &un) != 0) _exit(126);
    }
    if (options.memoire > 0) {
      // Soft and hard limits are equal, so an unprivileged program cannot raise its own; they
      // survive exec.
      rlimit limite{options.memoire, options.memoire};
      if (setrlimit(RLIMIT_AS, &limite) != 0) _exit(126);
    }
    execv(args[0], args.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end, read would never report end of file.
  close(tubes[0][1]);
  close(tubes[1][1]);
  sortie_ = tubes[0][0];
  erreurs_ = tubes[1][0];
}

Processus::~Processus() {
  if (!attendu_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (sortie_ >= 0) close(sortie_);
  if (erreurs_ >= 0) close(erreurs_);
}

void Processus::Signaler(int signal) {
  // Once reaped, the pid may belong to another process.
  if (!attendu_) kill(pid_, signal);
}

Issue Processus::Attendre() {
  Issue issue;
  auto fin = std::chrono::steady_clock::now() + std::chrono::duration<double>(delai_);
  // Both pipes are watched together: a child blocked on a full one would never finish the other.
  pollfd fds[2] = {{sortie_, POLLIN, 0}, {erreurs_, POLLIN, 0}};
  std::string* textes[2] = {&issue.sortie, &issue.erreurs};
  int ouverts = 2;
  while (ouverts > 0) {
    auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
        fin - std::chrono::steady_clock::now());
    if (reste.count() <= 0) {
      issue.delai_depasse = true;
      kill(pid_, SIGKILL);
      break;
    }
    int n = poll(fds, 2, static_cast<int>(reste.count()));
    // The time left is worked out again on each pass, so interruptions do not extend the deadline.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char tampon[65536];
      ssize_t lu = read(fds[i].fd, tampon, sizeof tampon);
      if (lu > 0) {
        textes[i]->append(tampon, static_cast<size_t>(lu));
      } else if (lu == 0 || errno != EINTR) {
        // poll ignores a negative descriptor; the real one stays in its member for the destructor
        // to close.
        fds[i].fd = -1;
        --ouverts;
      }
    }
  }
  int etat = 0;
  while (waitpid(pid_, &etat, 0) < 0 && errno == EINTR) {
  }
  attendu_ = true;
  // After a kill at the deadline, code stays -1 and signal is normally SIGKILL.
  if (WIFEXITED(etat)) issue.code = WEXITSTATUS(etat);
  if (WIFSIGNALED(etat)) {
    issue.signal = WTERMSIG(etat);
    issue.coeur = WCOREDUMP(etat);
  }
  return issue;
}

Issue Executer(const std::vector<std::string>& argv, const Options& options) {
  Processus processus(argv, options);
  return processus.Attendre();
}

std::string Lire(const std::string& chemin) {
  std::ifstream in(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Ecrire(const std::string& chemin, const std::string& octets) {
  std::ofstream out(chemin, std::ios::binary | std::ios::trunc);
  out.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  // Flushing here brings out a late write error, such as a full disk, which the stream's
  // destructor would swallow.
  if (!out.flush()) throw std::runtime_error("cannot write " + chemin);
}

std::string Binaire(const std::string& nom) {
  return std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/" + nom;
}

}  // namespace stress
