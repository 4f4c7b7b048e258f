// A directory of the fuzz process for the files a target makes, removed at
// exit: the user's TMPDIR when set, else in memory when the system offers
// it (what is fuzzed is never the files' durability, and every registry
// call waits for its sync), else /tmp.
//
// One per process and prefix; made on first use, thread-safe thereafter.
#ifndef TESTS_FUZZ_SUPPORT_REPERTOIRE_H_
#define TESTS_FUZZ_SUPPORT_REPERTOIRE_H_

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/support/Verifier.h"

namespace fuzz {

// The directory, named after `prefixe`. REQUIRES: every call of one process
// passes the same `prefixe`.
inline const std::string& RepertoireDuProcessus(const char* prefixe) {
  static const std::string chemin = [prefixe] {
    const char* base = getenv("TMPDIR");
    std::string racine = base && *base                               ? base
                         : std::filesystem::is_directory("/dev/shm") ? "/dev/shm"
                                                                     : "/tmp";
    std::string modele = racine + "/" + prefixe + "-XXXXXX";
    VERIFIER(mkdtemp(modele.data()) != nullptr);
    return modele;
  }();
  static const struct Nettoyage {
    ~Nettoyage() {
      std::error_code ec;
      std::filesystem::remove_all(chemin, ec);
    }
  } nettoyage;
  return chemin;
}

}  // namespace fuzz

#endif  // TESTS_FUZZ_SUPPORT_REPERTOIRE_H_
