// The one lock and wake-up channel behind every blocking wait.
//
// Waits on several objects must see and change their states together, so
// the state of events, thread ends, suspensions and mutex hand-overs
// changes only under this lock, and every such change wakes all sleepers,
// who then look again. Only the uncontended paths of mutexes (an atomic
// word, see mutex_noyau.h) and Sleep stay outside it. A process-wide
// singleton that is never destroyed, so threads still running at exit can
// use it; thread-safe.
#ifndef PLATEFORME_NOYAU_ARBITRE_H_
#define PLATEFORME_NOYAU_ARBITRE_H_

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "plateforme/types.h"

namespace plateforme::noyau {

// The moment a wait of `delai` milliseconds (INFINITE: never) gives up.
class Echeance {
 public:
  explicit Echeance(DWORD delai);
  bool Infinie() const { return infinie_; }
  bool Immediate() const { return immediate_; }
  std::chrono::steady_clock::time_point moment() const { return moment_; }

 private:
  bool infinie_;
  bool immediate_;
  std::chrono::steady_clock::time_point moment_;
};

class Arbitre {
 public:
  static Arbitre& Instance();
  Arbitre(const Arbitre&) = delete;
  Arbitre& operator=(const Arbitre&) = delete;

  std::mutex& verrou() { return verrou_; }

  // Wakes every sleeper. REQUIRES: the lock is held, and the change that
  // the sleepers must see has been made under it.
  void Reveiller() { reveil_.notify_all(); }

  // Sleeps until a Reveiller (or a spurious wake-up): true; or until the
  // deadline: false. REQUIRES: `verrou` holds the lock.
  bool Dormir(std::unique_lock<std::mutex>& verrou, const Echeance& echeance);

 private:
  Arbitre() = default;

  std::mutex verrou_;
  std::condition_variable reveil_;
};

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_ARBITRE_H_
