// The checks behind confiance.h: a path followed from "/" as the system
// follows it, with every directory, link and the file at its end judged.
#ifndef PLATEFORME_CONFIANCE_EXAMEN_H_
#define PLATEFORME_CONFIANCE_EXAMEN_H_

#include <string>
#include <string_view>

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
  // missing while everything that exists may be trusted. Else the system's
  // reason, as a system error code (ERROR_ACCESS_DENIED for a directory
  // that cannot be searched, ERROR_BAD_PATHNAME for too many links,
  // ERROR_CANTOPEN for a file where a directory should be, or anything
  // else).
  LONG code = ERROR_SUCCESS;
  // The path without links: the file's on success; when missing, the
  // existing directory `resolu[0, existant)` followed by the rest as given.
  std::string resolu;
  size_t existant = 0;
  // When missing behind a symbolic link that leads nowhere: that link.
  std::string lien_pendant;
};

// Follows `chemin` (relative to the current directory unless absolute)
// component by component and checks, as confiance.h says, each directory
// passed, each link followed and the file at the end. Nothing is opened.
// Thread-safe.
Examen Examiner(const std::string& chemin, Usage usage);

// Notes `phrase` as the calling thread's last refusal, which names a file
// this layer will not use, says why and how to mend it.
void NoterRefus(std::string phrase);

// NoterRefus(phrase) for a file that may not be trusted; returns kRefus.
LONG Refuser(std::string phrase);

// The calling thread's last refusal; empty when there is none.
std::string_view DernierRefus();
void OublierRefus();

// `texte` quoted for a refusal, its control characters written out.
std::string Cite(const std::string& texte);

// How a refusal names the file `chemin` of `usage`, in the user's
// language: "registry 'chemin'" or "component server 'chemin'".
std::string Sujet(Usage usage, const std::string& chemin);

}  // namespace plateforme::confiance

#endif  // PLATEFORME_CONFIANCE_EXAMEN_H_
