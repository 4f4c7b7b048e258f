#include "confiance/fichier_registre.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "code_errno.h"
#include "confiance/examen.h"
#include "plateforme/langue.h"

namespace plateforme::confiance {

namespace {

LONG CodeCreation(int erreur) {
  switch (erreur) {
    case EACCES:
    case EPERM:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    default:
      // Out of descriptors, memory or space: said as such.
      return CodeErrno(erreur);
  }
}

// Creates what `examen` found missing, from the existing directory down,
// each step relative to the directory made or opened before: a link that
// appears meanwhile is never followed (O_NOFOLLOW), and a directory or file
// that appears meanwhile is taken as it is, to be examined afterwards.
LONG Creer(const Examen& examen) {
  std::vector<std::string> noms;
  const std::string reste = examen.resolu.substr(examen.existant);
  for (size_t debut = 0; debut < reste.size();) {
    size_t fin = reste.find('/', debut);
    if (fin == std::string::npos) fin = reste.size();
    if (fin > debut) noms.push_back(reste.substr(debut, fin - debut));
    debut = fin + 1;
  }
  if (noms.empty()) return ERROR_PATH_NOT_FOUND;
  // From the very directory the walk judged, held open since.
  Descripteur repertoire;
  int ici = examen.repertoire.fd();
  for (size_t i = 0; i + 1 < noms.size(); ++i) {
    if (mkdirat(ici, noms[i].c_str(), 0700) != 0 && errno != EEXIST) return CodeCreation(errno);
    int fd = openat(ici, noms[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link made there meanwhile: creation stops, and the examination
    // after it judges the link.
    if (fd < 0) return errno == ELOOP ? ERROR_SUCCESS : CodeCreation(errno);
    repertoire = Descripteur(fd);
    ici = repertoire.fd();
  }
  int fd =
      openat(ici, noms.back().c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno != EEXIST) return CodeCreation(errno);
  if (fd >= 0) close(fd);
  return ERROR_SUCCESS;
}

LONG RefuserLienPendant(const std::string& fichier, const std::string& lien) {
  // TRANSLATORS: %1$s is "registry 'FILE'", %2$s the quoted link.
  return Refuser(Former(_("%1$s would be created through the symbolic link %2$s, which leads "
                          "nowhere: a registry is never created through a link; remove the link "
                          "(rm %2$s) or create the file it leads to"),
                        {Sujet(Usage::kRegistre, fichier), Cite(lien)}));
}

}  // namespace

LONG PreparerRegistre(const std::string& fichier, SiAbsent si_absent, RegistrePrepare* prepare) {
  prepare->absent = false;
  Examen examen = Examiner(fichier, Usage::kRegistre);
  const bool manque = examen.code == ERROR_FILE_NOT_FOUND || examen.code == ERROR_PATH_NOT_FOUND;
  if (manque && si_absent == SiAbsent::Laisser) {
    // Nothing to read: an empty registry, whatever lies on the way.
    prepare->absent = true;
    return ERROR_SUCCESS;
  }
  if (manque) {
    if (!examen.lien_pendant.empty()) return RefuserLienPendant(fichier, examen.lien_pendant);
    // SQLite opens the registry by its path: one too long would be made
    // and never opened.
    if (examen.resolu.size() >= PATH_MAX) return ERROR_FILENAME_EXCED_RANGE;
    // Its own directory, when it exists, is judged before anything is made
    // in it; a directory made here is the user's alone.
    if (examen.resolu.find('/', examen.existant + 1) == std::string::npos) {
      const std::string repertoire =
          examen.existant <= 1 ? "/" : examen.resolu.substr(0, examen.existant);
      if (LONG code = Refuser(JugerRepertoireDuRegistre(fichier, repertoire, examen.etat))) {
        return code;
      }
    }
    if (LONG code = Creer(examen)) return code;
    examen = Examiner(fichier, Usage::kRegistre);
    if (examen.code == ERROR_FILE_NOT_FOUND || examen.code == ERROR_PATH_NOT_FOUND) {
      if (!examen.lien_pendant.empty()) return RefuserLienPendant(fichier, examen.lien_pendant);
      return ERROR_CANTOPEN;  // removed again at once, by someone allowed to
    }
  }
  if (examen.code != ERROR_SUCCESS) return examen.code;
  // O_NONBLOCK: a FIFO named as the registry must not hang the caller.
  Descripteur lecture(
      open(examen.resolu.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
  if (!lecture.Valide()) return CodeErrno(errno);
  // The file judged, which only its owner could have replaced meanwhile:
  // another one is not read.
  struct stat etat;
  if (fstat(lecture.fd(), &etat) != 0) return CodeErrno(errno);
  if (etat.st_dev != examen.etat.st_dev || etat.st_ino != examen.etat.st_ino) {
    return ERROR_CANTOPEN;
  }
  prepare->chemin = std::move(examen.resolu);
  prepare->lecture = std::move(lecture);
  return ERROR_SUCCESS;
}

}  // namespace plateforme::confiance
