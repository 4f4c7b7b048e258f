/*
 * Finds how many digits a source's line numbers need, by counting its lines and then the digits of
 * that count, with a fixed width as the fallback.
 */
#include "client/CompteLignes.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "client/OptionsRendu.h"

bool CompterLignes(int descripteur, unsigned long long* lignes) {
  std::vector<char> bloc(size_t{1} << 16);
  unsigned long long sauts = 0;
  // Kept across blocks, so a line cut by a block's end counts once and a last line without '\n'
  // still counts: "a\nb" gives 2, "a\n" gives 1.
  bool ligne_entamee = false;
  for (off_t position = 0;;) {
    // pread leaves the descriptor's own offset where it was for whoever reads the file next.
    const ssize_t n = pread(descripteur, bloc.data(), bloc.size(), position);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    position += n;
    // A byte 0x1A ends the text, as the text-mode reader has it.
    const void* fin = std::memchr(bloc.data(), 0x1A, static_cast<size_t>(n));
    const char* bout = fin != nullptr ? static_cast<const char*>(fin) : bloc.data() + n;
    for (const char* p = bloc.data(); p < bout; ++p) {
      const void* saut = std::memchr(p, '\n', static_cast<size_t>(bout - p));
      if (saut == nullptr) {
        ligne_entamee = true;
        break;
      }
      ++sauts;
      ligne_entamee = false;
      p = static_cast<const char*>(saut);
    }
    if (fin != nullptr) break;
  }
  *lignes = sauts + (ligne_entamee ? 1 : 0);
  return true;
}

unsigned ChiffresDe(unsigned long long lignes) {
  // Starting at 1 gives an empty file one digit; 100 is divided twice and gives 3.
  unsigned chiffres = 1;
  while (lignes >= 10) {
    lignes /= 10;
    ++chiffres;
  }
  return chiffres;
}

unsigned LargeurDesNumeros(int descripteur) {
  struct stat etat;
  unsigned long long lignes = 0;
  // A pipe has no offset for pread, so only regular files are counted.
  if (descripteur < 0 || fstat(descripteur, &etat) != 0 || !S_ISREG(etat.st_mode) ||
      !CompterLignes(descripteur, &lignes)) {
    return OptionsRendu::kLargeurMinimale;
  }
  return ChiffresDe(lignes);
}
