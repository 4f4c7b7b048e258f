// A text kept per thread for a later call that asks why the thread's last
// attempt failed (a load, a refused file).
//
// Not a thread_local std::string: naming one registers an exit-time
// destructor, a registration the C library ends the process over when it
// finds no memory ("failed to register TLS destructor"), just where a
// message was due. Nor a fixed block in thread-local storage: the library's
// thread-local block must fit the loader's small static reserve, or a
// module that brings the library in through dlopen fails to load. The text
// lives on the heap under a POSIX thread key, whose destructor frees it
// when the thread ends without any registration.
//
// One object per kind of text, with static storage; each thread sees its
// own text. Thread-safe.
#ifndef PLATEFORME_SRC_TEXTE_DU_FIL_H_
#define PLATEFORME_SRC_TEXTE_DU_FIL_H_

#include <pthread.h>

#include <mutex>
#include <string>
#include <string_view>

namespace plateforme {

class TexteDuFil {
 public:
  constexpr TexteDuFil() = default;
  TexteDuFil(const TexteDuFil&) = delete;
  TexteDuFil& operator=(const TexteDuFil&) = delete;

  // Keeps texte for the calling thread. When memory runs out the thread
  // keeps no text, as after Oublier.
  void Noter(std::string_view texte) noexcept;
  void Oublier() noexcept;
  // The calling thread's text, valid until its next Noter or Oublier.
  std::string_view Vue() const noexcept;

 private:
  // The key, made on first use; false when the system has none left.
  bool Cle() const noexcept;

  mutable std::once_flag une_fois_;
  mutable pthread_key_t cle_{};
  mutable bool valide_ = false;
};

}  // namespace plateforme

#endif  // PLATEFORME_SRC_TEXTE_DU_FIL_H_
