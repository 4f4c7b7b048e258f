// Runs one program and reports its wall time and peak resident memory:
//
//   mesure_processus [-o SORTIE] PROGRAMME [ARGUMENTS...]
//
// prints "secondes S kio K utilisateur U systeme Y" on standard error's last
// line, where S is the time from just before the fork to the child's end, K
// the child's peak resident set in KiB, and U and Y the processor time it
// spent in user space and in the system, in seconds; the child's standard
// output goes to SORTIE when given.
// Exits with the child's status (128 + signal when it was killed).
//
// A program of its own because the kernel carries the peak resident set
// across exec: a child forked from a large process (the measuring script
// holds the corpus) would report the parent's size instead of its own.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int premier = 1;
  const char* sortie = nullptr;
  if (argc > 2 && std::strcmp(argv[1], "-o") == 0) {
    sortie = argv[2];
    premier = 3;
  }
  if (premier >= argc) {
    std::fprintf(stderr, "usage: %s [-o SORTIE] PROGRAMME [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  int descripteur = -1;
  if (sortie != nullptr) {
    descripteur = open(sortie, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descripteur < 0) {
      std::perror(sortie);
      return 2;
    }
  }
  const auto debut = std::chrono::steady_clock::now();
  const pid_t fils = fork();
  if (fils < 0) {
    std::perror("fork");
    return 2;
  }
  if (fils == 0) {
    if (descripteur >= 0 && dup2(descripteur, STDOUT_FILENO) < 0) _exit(127);
    execvp(argv[premier], argv + premier);
    std::perror(argv[premier]);
    _exit(127);
  }
  int statut = 0;
  rusage usage{};
  if (wait4(fils, &statut, 0, &usage) < 0) {
    std::perror("wait4");
    return 2;
  }
  const std::chrono::duration<double> duree = std::chrono::steady_clock::now() - debut;
  const auto secondes = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  std::fprintf(stderr, "secondes %.6f kio %ld utilisateur %.6f systeme %.6f\n", duree.count(),
               usage.ru_maxrss, secondes(usage.ru_utime), secondes(usage.ru_stime));
  if (WIFSIGNALED(statut)) return 128 + WTERMSIG(statut);
  return WEXITSTATUS(statut);
}
