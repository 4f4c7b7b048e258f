// Whole subtrees of the registry, through the Reg* calls: writing one out in
// the REGEDIT4 form, deleting one, and applying changes read from that form.
#ifndef PLATEFORME_OUTILS_REGISTRE_ARBORESCENCE_H_
#define PLATEFORME_OUTILS_REGISTRE_ARBORESCENCE_H_

#include <ostream>
#include <string>
#include <vector>

#include "Regedit4.h"
#include "plateforme/types.h"

namespace registre {

// Writes "REGEDIT4", a blank line, then a section for the key `chemin`
// (below HKEY_CLASSES_ROOT; empty for the root) and for every key below it,
// each followed by a blank line, all read in one read of the registry (a
// snapshot, whatever other processes write meanwhile). Returns a system
// error code; on failure *erreur says which key. ERROR_FILE_NOT_FOUND when
// `chemin` is missing.
LONG Exporter(const std::string& chemin, std::ostream& sortie, std::string* erreur);

// Deletes the key `chemin` below HKEY_CLASSES_ROOT with everything below it,
// all of it or nothing (SupprimerArbreRegistreA). ERROR_FILE_NOT_FOUND when
// it is missing; on failure *erreur names the key and the cause.
LONG SupprimerArborescence(const std::string& chemin, std::string* erreur);

// Applies `changements` in order, all in one transaction of the registry:
// every one of them or, on any failure (a kill included), none. A key or
// value to delete that is missing is no fault. Stops at the first failure,
// naming it and its cause in *erreur.
LONG Appliquer(const std::vector<Changement>& changements, std::string* erreur);

}  // namespace registre

#endif  // PLATEFORME_OUTILS_REGISTRE_ARBORESCENCE_H_
