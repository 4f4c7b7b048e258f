// Helpers of the kernel tests: a handle closed at scope end, and a thread
// routine made from a lambda.
#ifndef TESTS_SUPPORT_POIGNEENOYAU_H_
#define TESTS_SUPPORT_POIGNEENOYAU_H_

#include <functional>
#include <utility>

#include "plateforme/noyau.h"

namespace essai {

// Owns one kernel handle; closes it when it ends. Not thread-safe.
class Poignee {
 public:
  explicit Poignee(HANDLE h = nullptr) : h_(h) {}
  ~Poignee() { Fermer(); }
  Poignee(const Poignee&) = delete;
  Poignee& operator=(const Poignee&) = delete;
  Poignee(Poignee&& autre) noexcept : h_(std::exchange(autre.h_, nullptr)) {}
  Poignee& operator=(Poignee&& autre) noexcept {
    if (this != &autre) {
      Fermer();
      h_ = std::exchange(autre.h_, nullptr);
    }
    return *this;
  }
  HANDLE get() const { return h_; }
  void Fermer() {
    if (h_ != nullptr) CloseHandle(h_);
    h_ = nullptr;
  }

 private:
  HANDLE h_;
};

// Starts `corps` on a CreateThread thread (flags as given); the thread's
// exit code is what `corps` returns. The function object is owned by the
// thread.
inline HANDLE Lancer(std::function<DWORD()> corps, DWORD drapeaux = 0) {
  auto* f = new std::function<DWORD()>(std::move(corps));
  HANDLE h = CreateThread(
      nullptr, 0,
      [](LPVOID p) -> DWORD {
        auto* g = static_cast<std::function<DWORD()>*>(p);
        DWORD code = (*g)();
        delete g;
        return code;
      },
      f, drapeaux, nullptr);
  if (h == nullptr) delete f;
  return h;
}

}  // namespace essai

#endif  // TESTS_SUPPORT_POIGNEENOYAU_H_
