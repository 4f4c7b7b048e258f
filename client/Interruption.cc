#include "client/Interruption.h"

#include <stdint.h>
#include <sys/eventfd.h>

Interruption::Interruption() : evenement_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

void Interruption::Declencher() {
  if (!Valide()) return;
  const uint64_t un = 1;
  // Fails only once the counter is near its maximum (EAGAIN, never
  // blocking): it is readable then all the same.
  [[maybe_unused]] const ssize_t ecrit = ::write(evenement_.Get(), &un, sizeof un);
}
