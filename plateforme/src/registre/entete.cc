#include "registre/entete.h"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "confiance/examen.h"
#include "plateforme/erreurs.h"
#include "plateforme/langue.h"
#include "registre/schema.h"

namespace plateforme::registre {
namespace {

// The database header's fields we look at (the SQLite file format).
constexpr size_t kTailleEntete = 100;
constexpr char kMagie[] = "SQLite format 3";  // with its NUL, 16 bytes
constexpr size_t kVersionEcriture = 18;       // 1: rollback journal, 2: WAL
constexpr size_t kVersionLecture = 19;
constexpr size_t kCookieSchema = 40;  // 0 until a first schema is made
constexpr size_t kVersionUtilisateur = 60;
constexpr size_t kIdApplicationEntete = 68;

uint32_t Mot(const unsigned char* octets) {
  return static_cast<uint32_t>(octets[0]) << 24 | static_cast<uint32_t>(octets[1]) << 16 |
         static_cast<uint32_t>(octets[2]) << 8 | static_cast<uint32_t>(octets[3]);
}

// True when `chemin` exists and holds at least one byte.
bool NonVide(const std::string& chemin) {
  struct stat etat;
  return stat(chemin.c_str(), &etat) == 0 && etat.st_size > 0;
}

}  // namespace

LONG RefuserPlusRecent(const std::string& fichier, int64_t version, int64_t version_connue) {
  confiance::NoterRefus(Former(
      _("%1$s has schema version %2$s, newer than the %3$s this program knows: a newer version "
        "of the platform wrote it, and it is left as it is; use that version, or set "
        "PLATEFORME_REGISTRE to another file"),
      {confiance::Sujet(confiance::Usage::kRegistre, fichier), std::to_string(version),
       std::to_string(version_connue)}));
  return kErreurPlusRecent;
}

LONG ExaminerEntete(int fd, const std::string& fichier, int64_t version_connue) {
  unsigned char entete[kTailleEntete];
  size_t lus = 0;
  while (lus < sizeof entete) {
    ssize_t n = read(fd, entete + lus, sizeof entete - lus);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EISDIR ? ERROR_CANTOPEN : ERROR_REGISTRY_IO_FAILED;
    if (n == 0) break;
    lus += static_cast<size_t>(n);
  }
  if (lus == 0) return ERROR_SUCCESS;
  if (lus < sizeof entete || std::memcmp(entete, kMagie, sizeof kMagie) != 0) return ERROR_BADDB;
  // We never leave the rollback journal: a WAL database is someone else's,
  // and SQLite would replay or remove its log on opening it.
  if (entete[kVersionEcriture] != 1 || entete[kVersionLecture] != 1) return ERROR_BADDB;
  const uint32_t id = Mot(entete + kIdApplicationEntete);
  const uint32_t version = Mot(entete + kVersionUtilisateur);
  if (id == static_cast<uint32_t>(kIdApplication)) {
    if (version <= version_connue) return ERROR_SUCCESS;
    return RefuserPlusRecent(fichier, version, version_connue);
  }
  // A database that never held anything may become the registry; one with
  // a journal or a log beside it is in the middle of someone's write.
  if (id != 0 || version != 0 || Mot(entete + kCookieSchema) != 0) return ERROR_BADDB;
  if (NonVide(fichier + "-journal") || NonVide(fichier + "-wal")) return ERROR_BADDB;
  return ERROR_SUCCESS;
}

}  // namespace plateforme::registre
