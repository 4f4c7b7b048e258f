// The name space of named kernel objects (mutexes and events share it).
//
// A name maps to at most one object with open handles. The map holds no
// reference: an object removes its own name when its last handle closes,
// and a look-up that races with that close simply finds nothing. A singleton never
// destroyed; thread-safe.
#ifndef PLATEFORME_NOYAU_NOMS_H_
#define PLATEFORME_NOYAU_NOMS_H_

#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "noyau/objet.h"
#include "plateforme/types.h"

namespace plateforme::noyau {

class EspaceNoms {
 public:
  static EspaceNoms& Instance();
  EspaceNoms(const EspaceNoms&) = delete;
  EspaceNoms& operator=(const EspaceNoms&) = delete;

  // The object named `nom`, with a new handle count and reference for the
  // caller (to give to TablePoignees::Inserer): an
  // existing one (*existant true), or one made by `fabrique` and entered
  // under the name. Null when the name belongs to an object of another
  // type.
  Objet* Ouvrir(const std::string& nom, TypeObjet type, const std::function<Objet*()>& fabrique,
                bool* existant);

  // Removes `nom` if it still names `objet`.
  void Retirer(const std::string& nom, const Objet* objet);

 private:
  EspaceNoms() = default;

  std::mutex verrou_;
  std::map<std::string, Objet*> objets_;
};

// What CreateMutexA and CreateEventA share: a handle to a new object, or,
// for a non-empty `nom`, to the object of that name if one exists (made by
// `fabrique(nom)` otherwise). Sets the last error: ERROR_SUCCESS for a new
// object, ERROR_ALREADY_EXISTS for an existing one; on failure returns null
// with ERROR_FILENAME_EXCED_RANGE (a name over MAX_PATH),
// ERROR_INVALID_HANDLE (the name belongs to another type) or
// ERROR_NOT_ENOUGH_MEMORY (no handle left).
HANDLE CreerPoignee(LPCSTR nom, TypeObjet type,
                    const std::function<Objet*(const std::string&)>& fabrique);

}  // namespace plateforme::noyau

#endif  // PLATEFORME_NOYAU_NOMS_H_
