// A step another user takes between two steps of the platform, at the very
// moment a race would need: the tests of trust make a race happen every
// time, rather than now and then in a loop.
//
// The seam is the test program itself: EntreLesPas.cc, linked into it,
// defines the C library's lstat and openat, which the platform's calls
// then reach first (a program's own symbols come before the libraries'),
// and passes each call on to the library's own. Nothing of it is in what is
// shipped. Link EntreLesPas.cc into the test program that includes this
// header.
#ifndef TESTS_SUPPORT_ENTRE_LES_PAS_H_
#define TESTS_SUPPORT_ENTRE_LES_PAS_H_

#include <functional>
#include <string>

namespace essai {

// While the object lives, around the first lstat or openat in this process
// of a path whose last component is `nom` (a walk looking at that entry):
// `avant` runs just before the call, `apres` just after it. One object at
// a time; calls of other threads meanwhile are not expected.
class EntreLesPas {
 public:
  EntreLesPas(std::string nom, std::function<void()> avant, std::function<void()> apres);
  ~EntreLesPas();
  EntreLesPas(const EntreLesPas&) = delete;
  EntreLesPas& operator=(const EntreLesPas&) = delete;

  // Whether the call was met.
  bool vu() const { return vu_; }

  // For the interposed calls only: whether the call on `chemin` is the one,
  // and what to run after it (when it is).
  bool Avant(const char* chemin);
  void Apres();

 private:
  const std::string nom_;
  std::function<void()> avant_, apres_;
  bool vu_ = false;
};

}  // namespace essai

#endif  // TESTS_SUPPORT_ENTRE_LES_PAS_H_
