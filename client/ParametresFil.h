// What one pipeline thread works on: a file path (and the file, when the
// entry point opened it), the buffer that goes with it, the finished flag of
// that buffer, the most it may hold before its filler waits, and the
// thread's failure, if any.
//
// Owned by the entry point; threads get a pointer. ouvert is taken by the
// thread that works on chemin, before it does anything else. termine is written once
// by the thread that fills tampon (release) and polled by the one that
// drains it (acquire); abandonne the other way round, through Abandonner.
// limite and interruption are set before the threads start and only read
// after. echec and the results beside it (utf8_vu, fin_texte, page_fermee)
// are written only by the thread that works on chemin and read by the
// entry point after every thread has ended.
#ifndef CLIENT_PARAMETRES_FIL_H_
#define CLIENT_PARAMETRES_FIL_H_

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <string>

#include "client/Descripteur.h"
#include "client/Interruption.h"

class TamponPartage;

struct ParametresFil {
  // REQUIRES: tampon outlives the record.
  ParametresFil(const std::string& chemin, TamponPartage* tampon) : chemin(chemin), tampon(tampon) {
    echec.reserve(kReserveEchec + 4 * chemin.size());
  }
  ParametresFil(const ParametresFil&) = delete;
  ParametresFil& operator=(const ParametresFil&) = delete;

  // Room kept in echec, beside chemin escaped, so that a handler of
  // exhausted memory can still write its message about chemin.
  static constexpr size_t kReserveEchec = 256;

  // Past this many pending bytes the filler waits before its next append,
  // so that a stage running ahead of the next one keeps a bounded amount in
  // memory, however long the input. Large enough that the waits are rare
  // next to the work that ends them (each costs a few switches between the
  // threads): docs/ARCHITECTURE.md has the figures.
  static constexpr size_t kLimiteTampon = size_t{2} << 20;

  std::string chemin;
  TamponPartage* tampon;  // not owned
  // The file to read or write, opened by the entry point: the source it
  // compared with the page, or the temporary page. Not valid when the
  // thread opens chemin itself (a named pipe, a page that is no regular
  // file); closed with the record if the thread never took it.
  Descripteur ouvert;
  std::atomic<bool> termine{false};
  // Set once, by the thread that drains tampon, when it stops draining for
  // good (at its end, after a failure, or when it was never started): the
  // filler appends nothing more, and must not wait for room.
  std::atomic<bool> abandonne{false};
  // On the reader's record only: what wakes the reader from a wait for
  // bytes of its source (a pipe, a terminal) once abandonne is set; null
  // when there is none, and the wait then ends only with the source's bytes.
  Interruption* interruption = nullptr;  // not owned

  // Sets abandonne, and wakes the filler should it wait for its source.
  // Called by the thread that drains tampon, or by the entry point for a
  // thread it could not start.
  void Abandonner() {
    abandonne.store(true, std::memory_order_release);
    if (interruption != nullptr) interruption->Declencher();
  }
  // A line or a token goes into tampon whole, so tampon may hold up to
  // limite plus one of them. Changed by tests only, to meet the waits on
  // small inputs.
  size_t limite = kLimiteTampon;
  // On the reader's record only: reperer_utf8, set before the threads start,
  // has the reader watch the lines for a well-formed multi-byte UTF-8
  // sequence until it sees one, and then set utf8_vu, which the entry point
  // reads after every thread has ended.
  bool reperer_utf8 = false;
  bool utf8_vu = false;
  // On the reader's record: where a byte 0x1A ended the text while the
  // file went on (plateforme::FluxTexteEntree::PositionFinTexte), -1 when
  // it did not.
  off_t fin_texte = -1;
  // On the writer's record: the page is a pipe whose reader went away
  // (EPIPE), which ends the run the way it ends a filter's.
  bool page_fermee = false;
  // On the writer's record only: the page is one of today's (--html5),
  // set before the threads start.
  bool html5 = false;
  // Why the file could not be read or written, without the program prefix;
  // empty when nothing failed.
  std::string echec;
};

#endif  // CLIENT_PARAMETRES_FIL_H_
