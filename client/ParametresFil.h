// What one pipeline thread works on: a file path (and the file, when the
// entry point opened it), the buffer that goes with it, the finished flag of
// that buffer, and the thread's failure, if any.
//
// Owned by the entry point; threads get a pointer. ouvert is taken by the
// thread that works on chemin, before it does anything else. termine is written once
// by the thread that fills tampon (release) and polled by the one that
// drains it (acquire). echec is written only by the thread that works on
// chemin and read by the entry point after every thread has ended.
#ifndef CLIENT_PARAMETRES_FIL_H_
#define CLIENT_PARAMETRES_FIL_H_

#include <atomic>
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

  std::string chemin;
  TamponPartage* tampon;  // not owned
  // The file to read or write, opened by the entry point: the source it
  // compared with the page, or the temporary page. Not valid when the
  // thread opens chemin itself (a named pipe, a page that is no regular
  // file); closed with the record if the thread never took it.
  Descripteur ouvert;
  std::atomic<bool> termine{false};
  // Why the file could not be read or written, without the program prefix;
  // empty when nothing failed.
  std::string echec;
};

#endif  // CLIENT_PARAMETRES_FIL_H_
