// The checks behind confiance.h: a path followed from "/" as the system
// follows it, one component at a time, each opened relative to the
// directory opened before it and judged as opened, with every directory,
// link and the file at its end judged.
#ifndef PLATEFORME_CONFIANCE_EXAMEN_H_
#define PLATEFORME_CONFIANCE_EXAMEN_H_

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "confiance/descripteur.h"
#include "plateforme/erreurs.h"

namespace plateforme::confiance {

// What a refusal returns.
inline constexpr LONG kRefus = ERROR_UNTRUSTED_MOUNT_POINT;

// What the file is trusted with, which decides who may own it and how the
// refusal names it.
enum class Usage {
  kRegistre,  // the registry: the effective user's own
  kServeur,   // a component server: root's or the effective user's
};

// What Examiner found.
struct Examen {
  // ERROR_SUCCESS: the file exists and may be trusted. kRefus: it may not
  // (the sentence is noted for RaisonDernierRefusA). ERROR_FILE_NOT_FOUND
  // or ERROR_PATH_NOT_FOUND: the file, or a directory on the way, is
  // missing (or a file stands where a directory should be) while
  // everything that exists may be trusted. ERROR_FILENAME_EXCED_RANGE: the
  // file's path without links is too long for the system to open by it.
  // ERROR_BAD_PATHNAME: too many links. Else the system's reason, as
  // CodeErrno gives it (ERROR_ACCESS_DENIED for a directory that cannot be
  // searched, ERROR_TOO_MANY_OPEN_FILES...).
  LONG code = ERROR_SUCCESS;
  // The path without links: the file's on success; when missing, the
  // existing directory `resolu[0, existant)` followed by the rest as given.
  std::string resolu;
  size_t existant = 0;
  // When missing behind a symbolic link that leads nowhere: that link.
  std::string lien_pendant;
  // On success: the file as judged. When missing: the deepest existing
  // directory, `repertoire` holding it open (O_PATH).
  struct stat etat = {};
  Descripteur repertoire;
};

// Follows `chemin` (relative to the current directory unless absolute)
// component by component and checks, as confiance.h says, each directory
// passed, each link followed and the file at the end. Opens only for the
// walk (O_PATH): no file is read, and nothing of a server runs.
// Thread-safe.
Examen Examiner(const std::string& chemin, Usage usage);

// The registry's own directory `repertoire` (`etat`): SQLite looks beside
// the registry for a journal or a log at every transaction, which whoever
// can write there could plant, sticky bit or not, so no one but its owner
// (the user or root) may. The refusal of the registry `fichier` for it, or
// empty when the directory will do.
std::string JugerRepertoireDuRegistre(const std::string& fichier, const std::string& repertoire,
                                      const struct stat& etat);

// Notes `phrase` as the calling thread's last refusal, which names a file
// this layer will not use, says why and how to mend it.
void NoterRefus(std::string phrase);

// NoterRefus(phrase) for a file that may not be trusted; returns kRefus.
// ERROR_SUCCESS, noting nothing, for an empty `phrase` (no refusal).
LONG Refuser(std::string phrase);

// The calling thread's last refusal; empty when there is none.
std::string_view DernierRefus();
void OublierRefus();

// How a refusal names a user: "alice (uid 1000)", or "uid 1000" for a
// user the system cannot name.
std::string Utilisateur(uid_t uid);

// Permission bits as a refusal shows them and chmod takes them: "0775".
std::string Mode(mode_t mode);

// Who can write `etat` besides its owner, for a refusal, in the user's
// language: its group (unless private to the owner), others, or both.
std::string QuiPeutEcrire(const struct stat& etat);

// `texte` quoted for a refusal, its control characters written out.
std::string Cite(const std::string& texte);

// How a refusal names the file `chemin` of `usage`, in the user's
// language: "registry 'chemin'" or "component server 'chemin'".
std::string Sujet(Usage usage, const std::string& chemin);

}  // namespace plateforme::confiance

#endif  // PLATEFORME_CONFIANCE_EXAMEN_H_
