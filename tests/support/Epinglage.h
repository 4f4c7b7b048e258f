// Pins the calling thread to one processor, for the tests that need two
// threads to share one.
#ifndef TESTS_SUPPORT_EPINGLAGE_H_
#define TESTS_SUPPORT_EPINGLAGE_H_

#include <sched.h>

namespace essai {

// False when the system refuses the affinity (the test should then skip).
inline bool Epingler(int processeur) {
  cpu_set_t ensemble;
  CPU_ZERO(&ensemble);
  CPU_SET(processeur, &ensemble);
  return sched_setaffinity(0, sizeof(ensemble), &ensemble) == 0;
}

}  // namespace essai

#endif  // TESTS_SUPPORT_EPINGLAGE_H_
