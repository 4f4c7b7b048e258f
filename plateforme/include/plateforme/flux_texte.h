// Text-mode file streams.
//
// Reading: each CR LF pair becomes LF, a CR not followed by LF stays, and a
// byte 0x1A ends the input. Writing: every LF becomes CR LF.
//
// Both are std::iostreams over a block buffer, so std::getline, read, write
// and put run through the buffer without a virtual call or a system call per
// byte; the conversions are done a block at a time in the buffer's underflow
// and overflow.
//
// Unlike the standard file streams, they keep the system error of the first
// failure (open, read, write or close) so that callers can report it, and a
// failed read or write leaves the stream bad (a read error is not mistaken
// for the end of the input).
//
// Thread-safety: one stream per thread, as with any std::iostream.
#ifndef PLATEFORME_FLUX_TEXTE_H_
#define PLATEFORME_FLUX_TEXTE_H_

#include <sys/types.h>

#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "plateforme/types.h"

namespace plateforme {

// Where a text stream takes or puts its raw bytes. The default is a file
// descriptor; tests substitute sources that cut the bytes in odd blocks or
// fail on purpose.
class PLATEFORME_API CanalOctets {
 public:
  virtual ~CanalOctets();
  // Reads up to n bytes. Returns the count read, 0 at the end, or -1 with
  // errno set on failure.
  virtual ssize_t Lire(char* tampon, size_t n) = 0;
  // Writes up to n bytes. Returns the count written (at least 1 when n > 0)
  // or -1 with errno set on failure.
  virtual ssize_t Ecrire(const char* tampon, size_t n) = 0;
  // Releases the channel. Returns 0, or an errno value.
  virtual int Fermer() = 0;
};

// Reads a file, or a channel, in text mode. A read error turns the stream
// bad (and throws if exceptions(badbit) was asked); nothing is delivered
// after a 0x1A byte.
class PLATEFORME_API FluxTexteEntree : public std::istream {
 public:
  FluxTexteEntree();
  // Opens the file at once; on failure the stream is in the fail state and
  // Erreur() tells why.
  explicit FluxTexteEntree(const std::string& chemin);
  // Reads from a channel of the caller's (ownership passes to the stream).
  // taille_bloc is the size of the raw blocks asked of the channel (taken
  // between 1 and 2^30).
  explicit FluxTexteEntree(std::unique_ptr<CanalOctets> canal, size_t taille_bloc = 1 << 16);
  ~FluxTexteEntree() override;
  FluxTexteEntree(const FluxTexteEntree&) = delete;
  FluxTexteEntree& operator=(const FluxTexteEntree&) = delete;

  // Opens a file for reading, closing the one open before and forgetting
  // its state and error. Returns false, with the stream failed and Erreur()
  // set, when it cannot be opened or is a directory (EISDIR).
  bool Ouvrir(const std::string& chemin);
  // Reads from descripteur, a file the caller opened for reading (ownership
  // passes to the stream, which closes it), after closing the file open
  // before and forgetting its state and error. For a caller that must look
  // at the very file it reads (fstat) before the reading starts. Throws
  // std::bad_alloc, with descripteur closed, when memory runs out.
  // REQUIRES: descripteur is open.
  void Adopter(int descripteur);
  bool EstOuvert() const;
  // Closes the file; reads then find the end.
  void Fermer();
  // errno of the first failure (open or read), 0 when none.
  int Erreur() const;
  // Where a byte 0x1A cut the text short: its offset among the bytes read
  // from the file or channel (counted from where the stream began reading
  // it: the start, for a file the stream opened), once a read has met it
  // and the channel held more after it. -1 otherwise: the text ended with
  // the file, or with a 0x1A that was its last byte (an end mark that
  // hides nothing), or no read has met the mark yet. To tell the last byte
  // from one followed by more, a 0x1A that ends a raw block costs one more
  // read, of one byte (which, on a pipe, waits for that byte or the end).
  off_t PositionFinTexte() const;

 private:
  class Tampon;
  std::unique_ptr<Tampon> tampon_;
};

// Writes a file, or a channel, in text mode. Text is kept in a block and
// written when the block is full, on flush and on close. After the first
// failed write nothing more reaches the file and the stream is bad; writing
// to a stream that is not open fails with EBADF. The destructor writes what
// is pending and closes, but only Fermer tells whether that worked.
class PLATEFORME_API FluxTexteSortie : public std::ostream {
 public:
  FluxTexteSortie();
  // Opens the file at once, as Ouvrir does.
  explicit FluxTexteSortie(const std::string& chemin);
  // Writes to a channel of the caller's (ownership passes to the stream) in
  // blocks of taille_bloc text bytes (taken between 1 and 2^30).
  explicit FluxTexteSortie(std::unique_ptr<CanalOctets> canal, size_t taille_bloc = 1 << 16);
  ~FluxTexteSortie() override;
  FluxTexteSortie(const FluxTexteSortie&) = delete;
  FluxTexteSortie& operator=(const FluxTexteSortie&) = delete;

  // Creates or truncates the file (mode 0666 less the umask), after closing
  // the one open before and forgetting its state and error. Returns false,
  // with the stream failed and Erreur() set, when it cannot.
  bool Ouvrir(const std::string& chemin);
  // Writes to descripteur, a file the caller opened for writing (ownership
  // passes to the stream, which closes it), after closing the file open
  // before and forgetting its state and error. For a caller that creates
  // the file its own way (a temporary file, created exclusively). Throws
  // std::bad_alloc, with descripteur closed, when memory runs out.
  // REQUIRES: descripteur is open.
  void Adopter(int descripteur);
  bool EstOuvert() const;
  // Flushes and closes. Returns false, with the stream bad, when a write
  // (this one or an earlier one), the close or the open failed.
  bool Fermer();
  // errno of the first failure (open, write or close), 0 when none.
  int Erreur() const;

 private:
  class Tampon;
  std::unique_ptr<Tampon> tampon_;
};

}  // namespace plateforme

#endif  // PLATEFORME_FLUX_TEXTE_H_
