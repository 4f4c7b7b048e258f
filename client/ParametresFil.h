// What one pipeline thread works on: a file path (and the file, when the
// entry point opened it), the buffer that goes with it, the finished flag of
// that buffer, the most it may hold before its filler waits, and the
// thread's failure, if any.
//
// Owned by the entry point; threads get a pointer. ouvert is taken by the
// thread that works on chemin, before it does anything else. termine is written once
// by the thread that fills tampon (release) and polled by the one that
// drains it (acquire); abandonne the other way round. limite is set before
// the threads start and only read after. echec is written only by the
// thread that works on chemin and read by the entry point after every
// thread has ended.
#ifndef CLIENT_PARAMETRES_FIL_H_
#define CLIENT_PARAMETRES_FIL_H_

#include <atomic>
#include <cstddef>
#include <string>

#include "client/Descripteur.h"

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
  // good (at its end, or when it was never started): a filler waiting for
  // room must not wait for it.
  std::atomic<bool> abandonne{false};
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
  // On the writer's record only: the page is one of today's (--html5),
  // set before the threads start.
  bool html5 = false;
  // Why the file could not be read or written, without the program prefix;
  // empty when nothing failed.
  std::string echec;
};

#endif  // CLIENT_PARAMETRES_FIL_H_
