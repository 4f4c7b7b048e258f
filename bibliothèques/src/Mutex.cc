#include "Mutex.h"

Mutex::Mutex() : poignee(CreateMutexA(nullptr, FALSE, nullptr)) {}

Mutex::~Mutex() {
  if (poignee != nullptr) CloseHandle(poignee);
}

bool Mutex::Attendre(DWORD delai) { return WaitForSingleObject(poignee, delai) == WAIT_OBJECT_0; }

void Mutex::Acquerir() { Attendre(INFINITE); }

void Mutex::Liberer() { ReleaseMutex(poignee); }
