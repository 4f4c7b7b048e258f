/*
 * Building a Verrou blocks its thread without limit on the mutex.
 */
#include "Verrou.h"

Verrou::Verrou(Mutex* m) : mutex(m) { mutex->Acquerir(); }

Verrou::~Verrou() { mutex->Liberer(); }
