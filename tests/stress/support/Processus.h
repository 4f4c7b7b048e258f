// Runs the built programs as separate processes for the stress tests: with
// their output captured, optionally pinned to one processor or under an
// address-space limit, and killed if they outlive a generous deadline (a
// safety net against hangs, never a measure of speed).
#ifndef TESTS_STRESS_SUPPORT_PROCESSUS_H_
#define TESTS_STRESS_SUPPORT_PROCESSUS_H_

#include <sys/types.h>

#include <string>
#include <vector>

namespace stress {

struct Options {
  int processeur = -1;        // >= 0: runs on that processor only
  unsigned long memoire = 0;  // > 0: address-space limit in bytes (ulimit -v)
  double delai_secondes = 240;
};

// How a process ended.
struct Issue {
  int code = -1;               // exit code, -1 when it did not exit
  int signal = 0;              // the signal that ended it, 0 when none
  bool coeur = false;          // it dumped core
  bool delai_depasse = false;  // killed by us after the deadline
  std::string sortie;
  std::string erreurs;
};

// A process started and not yet waited for. Owned by its starter; killed
// and reaped when the object ends. Not thread-safe.
class Processus {
 public:
  // Starts argv[0] (a path) with argv; throws std::runtime_error when fork
  // or the pipes fail. An exec failure shows as exit code 127.
  Processus(const std::vector<std::string>& argv, const Options& options = {});
  ~Processus();
  Processus(const Processus&) = delete;
  Processus& operator=(const Processus&) = delete;

  pid_t pid() const { return pid_; }
  // Sends `signal` (until the process was waited for).
  void Signaler(int signal);
  // Collects the output until the process ends (or the deadline passes, then
  // kills it) and reaps it. Call once.
  Issue Attendre();

 private:
  pid_t pid_ = -1;
  int sortie_ = -1;
  int erreurs_ = -1;
  double delai_;
  bool attendu_ = false;
};

// Starts and waits in one go.
Issue Executer(const std::vector<std::string>& argv, const Options& options = {});

// The file's bytes, or "" when it cannot be read.
std::string Lire(const std::string& chemin);
void Ecrire(const std::string& chemin, const std::string& octets);

// Paths of the built programs and modules.
std::string Binaire(const std::string& nom);

}  // namespace stress

#endif  // TESTS_STRESS_SUPPORT_PROCESSUS_H_
