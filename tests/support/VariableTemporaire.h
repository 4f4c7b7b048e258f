// Sets, or removes, one environment variable for the object's lifetime and
// then puts back what was there, so that a test that fails half-way still
// leaves the environment of the next test in the same process as it was.
#ifndef TESTS_SUPPORT_VARIABLE_TEMPORAIRE_H_
#define TESTS_SUPPORT_VARIABLE_TEMPORAIRE_H_

#include <cstdlib>
#include <optional>
#include <string>

namespace essai {

// Owned by the test that makes it.
// REQUIRES: no other thread reads or writes the environment meanwhile.
class VariableTemporaire {
 public:
  // `valeur` nullptr: the variable is removed.
  VariableTemporaire(const char* nom, const char* valeur) : nom_(nom) {
    if (const char* avant = std::getenv(nom)) avant_ = avant;
    if (valeur) {
      setenv(nom, valeur, 1);
    } else {
      unsetenv(nom);
    }
  }
  ~VariableTemporaire() {
    if (avant_) {
      setenv(nom_.c_str(), avant_->c_str(), 1);
    } else {
      unsetenv(nom_.c_str());
    }
  }
  VariableTemporaire(const VariableTemporaire&) = delete;
  VariableTemporaire& operator=(const VariableTemporaire&) = delete;

 private:
  std::string nom_;
  std::optional<std::string> avant_;
};

}  // namespace essai

#endif  // TESTS_SUPPORT_VARIABLE_TEMPORAIRE_H_
