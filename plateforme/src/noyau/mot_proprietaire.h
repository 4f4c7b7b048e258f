// The owner word of a kernel mutex: 0 when free, else its owner's mark.
//
// Taking a free word is a compare-and-swap, and on x86 a locked
// instruction costs as much as the rest of the converter's two mutex pairs
// per token together. The threads of CreateThread all run on one processor
// (fil.cc), and threads of one processor only ever interleave where the
// system preempts one of them. So a word has a home processor, and a thread
// that runs there takes it with a plain load and store inside a restartable
// sequence (rseq(2)): should the thread be preempted, moved or signalled
// between the two, the system sends it back to the start, so no other
// thread can come between them.
//
// That is sound only while every thread that takes the word runs on its
// home. The first that does not ends the home for good: it marks the word
// homeless, then has every running thread of the process leave any
// restartable sequence it is in (membarrier(2)), and only then takes the
// word with a compare-and-swap, as everyone does from then on. A thread
// that sees the mark still being set repeats the barrier itself before it
// goes on, since it cannot tell whether the marker's has returned.
//
// Stores by the word's owner (a release, a hand-over to a sleeper) are
// plain stores in either state: nobody else may store into a word that is
// not free.
//
// Without the system's support (no rseq registered by the C library, no
// membarrier for it, a processor other than x86-64, the thread sanitizer,
// which would not see the plain store order anything), with the switch
// "sequence" off (reglages.h), or where the threads of CreateThread are not
// kept on one processor, every word is homeless from the start. Thread-safe.
#ifndef PLATEFORME_NOYAU_MOT_PROPRIETAIRE_H_
#define PLATEFORME_NOYAU_MOT_PROPRIETAIRE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "noyau/barriere.h"

#if defined(__x86_64__) && !defined(PLATEFORME_SANS_FENCE) && defined(__has_include)
#if __has_include(<sys/rseq.h>)
#define PLATEFORME_SEQUENCE_RESTARTABLE 1
#endif
#endif

namespace plateforme::noyau {

namespace detail {
// The offset of the thread's rseq area from its thread pointer, and
// whether the process may use it; set once by PreparerSequences.
extern std::ptrdiff_t decalage_rseq;
extern std::atomic<bool> sequences_permises;

#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
// The restartable sequence that takes a free word on its home processor:
// `pris`, `occupe` (with *vu), or `ailleurs` when the thread is not on the
// word's home or the word has none. Its abort handler, which the system
// enters when it interrupts the sequence, starts it over. The 4 bytes
// before the handler are the signature that the C library registered
// (RSEQ_SIG); the system refuses a handler without them.
//
// The descriptor points into the code, so it goes into the section group
// of whatever text holds that code ("?"): unoptimised, an inline caller's
// out-of-line copy may be a duplicate the linker discards, and the
// descriptor must go with it rather than point into it.
static inline uint32_t SequencePrendre(uint32_t* mot, const uint32_t* domicile, uint32_t valeur,
                                       uint32_t* vu, uint32_t pris, uint32_t occupe,
                                       uint32_t ailleurs) {
  uint64_t tmp;
  uint32_t lu = 0;
  uint32_t issue;
  asm volatile(
      ".pushsection .data.rel.local, \"aw?\"\n\t"
      ".balign 32\n"
      "3:\n\t"
      ".long 0, 0\n\t"             // version, flags
      ".quad 1f, 2f - 1f, 4f\n\t"  // start, length, abort handler
      ".popsection\n"
      "0:\n\t"
      "leaq 3b(%%rip), %[tmp]\n\t"
      "movq %[tmp], %%fs:8(%[decalage])\n"  // rseq_cs
      "1:\n\t"
      "movl %%fs:4(%[decalage]), %k[tmp]\n\t"  // cpu_id
      "cmpl %k[tmp], %[domicile]\n\t"
      "jne 5f\n\t"
      "movl %[mot], %[lu]\n\t"
      "testl %[lu], %[lu]\n\t"
      "jnz 6f\n\t"
      "movl %[valeur], %[mot]\n"  // the commit
      "2:\n\t"
      "movl %[pris], %[issue]\n\t"
      "jmp 7f\n\t"
      ".byte 0x0f, 0xb9, 0x3d\n\t"
      ".long 0x53053053\n"
      "4:\n\t"
      "jmp 0b\n"
      "5:\n\t"
      "movl %[ailleurs], %[issue]\n\t"
      "jmp 7f\n"
      "6:\n\t"
      "movl %[occupe], %[issue]\n"
      "7:\n"
      : [tmp] "=&r"(tmp), [lu] "+&r"(lu), [issue] "=&r"(issue), [mot] "+m"(*mot)
      : [decalage] "r"(decalage_rseq), [valeur] "r"(valeur), [domicile] "m"(*domicile),
        [pris] "rn"(pris), [occupe] "rn"(occupe), [ailleurs] "rn"(ailleurs)
      : "memory", "cc");
  *vu = lu;
  return issue;
}
#endif
}  // namespace detail

// Decides, once per process, whether words may have a home processor.
// REQUIRES: called before the first MotProprietaire is made (its
// constructor calls it).
void PreparerSequences();

class MotProprietaire {
 public:
  // A word holding `initial`, whose home is the common processor of
  // CreateThread's threads when the system allows it.
  explicit MotProprietaire(uint32_t initial);
  MotProprietaire(const MotProprietaire&) = delete;
  MotProprietaire& operator=(const MotProprietaire&) = delete;

  // Replaces 0 by `valeur`, with acquire order: true when done; false,
  // with *vu set to what the word held, when it was not free.
  bool Prendre(uint32_t valeur, uint32_t* vu) {
#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
    // A homeless word never enters the sequence: without a home, the
    // process may have no rseq area to enter it with.
    if (domicile_.load(std::memory_order_relaxed) < kEnPartance) {
      switch (PrendreChezSoi(valeur, vu)) {
        case kPris:
          return true;
        case kOccupe:
          return false;
        default:
          break;
      }
    }
#endif
    return PrendreAilleurs(valeur, vu);
  }

  // Prendre for a free word that needs nothing out of line: true when
  // done; false, changing nothing, when the word was not free or when the
  // calling thread is not on its home (Prendre then ends the home).
  // Calls nothing out of line: callers' fast paths rely on it (their cost,
  // docs/PERFORMANCE.md).
  bool PrendreVite(uint32_t valeur) {
#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
    const uint32_t domicile = domicile_.load(std::memory_order_relaxed);
    if (domicile < kEnPartance) {
      uint32_t vu;
      return PrendreChezSoi(valeur, &vu) == kPris;
    }
    if (domicile != kSansDomicile) return false;
#endif
    uint32_t libre = 0;
    return mot_.compare_exchange_strong(libre, valeur, std::memory_order_acquire,
                                        std::memory_order_relaxed);
  }

  uint32_t Lire(std::memory_order ordre) const { return mot_.load(ordre); }

  // REQUIRES: the caller owns the word (its value is not 0).
  void Ecrire(uint32_t valeur, std::memory_order ordre) { mot_.store(valeur, ordre); }

 private:
  // domicile_ holds a processor number, or one of these marks, which no
  // processor number and no value of the rseq area's cpu_id (whose own
  // marks are -1 and -2) can equal.
  static constexpr uint32_t kEnPartance = 0x7ffffffeu;  // being made homeless
  static constexpr uint32_t kSansDomicile = 0x7fffffffu;

  enum Issue { kPris, kOccupe, kAilleurs };

#ifdef PLATEFORME_SEQUENCE_RESTARTABLE
  Issue PrendreChezSoi(uint32_t valeur, uint32_t* vu) {
    return static_cast<Issue>(detail::SequencePrendre(reinterpret_cast<uint32_t*>(&mot_),
                                                      reinterpret_cast<const uint32_t*>(&domicile_),
                                                      valeur, vu, kPris, kOccupe, kAilleurs));
  }
#endif

  // Prendre off the home processor, or without a home: ends the home
  // first if there is one, then compares and swaps.
  bool PrendreAilleurs(uint32_t valeur, uint32_t* vu);

  std::atomic<uint32_t> mot_;
  std::atomic<uint32_t> domicile_;
};

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_MOT_PROPRIETAIRE_H_
