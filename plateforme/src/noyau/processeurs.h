// What the spinning paths need to know about the processors.
#ifndef PLATEFORME_NOYAU_PROCESSEURS_H_
#define PLATEFORME_NOYAU_PROCESSEURS_H_

namespace plateforme::noyau {

// Whether the calling thread may run on more than one processor, so that
// spinning can see another thread's progress. Asked of the system once per
// thread: a thread whose affinity changes later keeps its first answer,
// which costs it only some useless spinning or some early sleeping.
bool PlusieursProcesseurs();

// The processor that the threads of CreateThread share (fil.cc), chosen
// from the calling thread's when none is yet; the one processor the
// process may run on when it may run on one only; -1 when the system will
// not say, or when the threads may run on several and are not kept on one
// (the switch "placement", reglages.h).
int ProcesseurCommun();

// Tells the processor that this is a spin loop (lets a sibling hyperthread
// run, and saves the pipeline a flush when the awaited line changes).
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_PROCESSEURS_H_
