/*
 * A failed creation leaves poignee null, and the destructor then closes nothing.
 */
#include "bibliothèques/src/Mutex.h"

Mutex::Mutex() : poignee(CreateMutexA(nullptr, FALSE, nullptr)) {}

Mutex::~Mutex() {
  if (poignee != nullptr) CloseHandle(poignee);
}
