// Busy loops on every processor the test may use, for as long as the object
// lives: the converter's threads then compete with them for every slice.
// Owned by the test that makes it; not thread-safe.
#ifndef TESTS_STRESS_SUPPORT_CHARGE_H_
#define TESTS_STRESS_SUPPORT_CHARGE_H_

#include <sched.h>

#include <atomic>
#include <thread>
#include <vector>

namespace stress {

// The processors this process may run on.
inline std::vector<int> Processeurs() {
  cpu_set_t permis;
  std::vector<int> liste;
  if (sched_getaffinity(0, sizeof permis, &permis) == 0) {
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &permis)) liste.push_back(i);
    }
  }
  if (liste.empty()) liste.push_back(0);
  return liste;
}

class Charge {
 public:
  Charge() {
    for (int processeur : Processeurs()) {
      fils_.emplace_back([this, processeur] {
        cpu_set_t un;
        CPU_ZERO(&un);
        CPU_SET(processeur, &un);
        sched_setaffinity(0, sizeof un, &un);
        volatile unsigned long n = 0;
        while (!arret_.load(std::memory_order_relaxed)) n = n + 1;
      });
    }
  }
  ~Charge() {
    arret_.store(true);
    for (std::thread& f : fils_) f.join();
  }
  Charge(const Charge&) = delete;
  Charge& operator=(const Charge&) = delete;

 private:
  std::atomic<bool> arret_{false};
  std::vector<std::thread> fils_;
};

}  // namespace stress

#endif  // TESTS_STRESS_SUPPORT_CHARGE_H_
