// Words for the POSIX shell commands that some tests run their programs
// through (popen, system).
#ifndef TESTS_SUPPORT_SHELL_H_
#define TESTS_SUPPORT_SHELL_H_

#include <string>

namespace essai {

// `texte` as one word of a shell command, whatever it holds: in single
// quotes, each quote inside written as '\'' (a temporary directory may be
// named l'été).
inline std::string PourLeShell(const std::string& texte) {
  std::string mot = "'";
  for (char c : texte) {
    if (c == '\'') {
      mot += "'\\''";
    } else {
      mot += c;
    }
  }
  return mot + "'";
}

}  // namespace essai

#endif  // TESTS_SUPPORT_SHELL_H_
