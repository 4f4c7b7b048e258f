// The check of the fuzz targets: a failed one names the expression and the
// line, then aborts, which both libFuzzer and pilote.cc take as a crash and
// keep the input of.
#ifndef TESTS_FUZZ_SUPPORT_VERIFIER_H_
#define TESTS_FUZZ_SUPPORT_VERIFIER_H_

#include <cstdio>
#include <cstdlib>

#define VERIFIER(condition)                                                              \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (0)

// The entry point libFuzzer (or pilote.cc) calls; visible despite
// -fvisibility=hidden so libFuzzer's own lookup finds it too.
#define CIBLE_FUZZ extern "C" __attribute__((visibility("default"))) int LLVMFuzzerTestOneInput

#endif  // TESTS_FUZZ_SUPPORT_VERIFIER_H_
