// The calling thread's last failure of the registry file itself.
//
// A component server answers E_FAIL for any registry step that failed, so
// the registration host cannot tell a busy registry from a full disk or a
// damaged file by the server's result. The Reg* calls note here, per
// thread, each failure that tells of the file rather than of a key or a
// value; the host reads it after the server's entry point returns
// (DerniereFauteRegistre, registre.h).
#ifndef PLATEFORME_REGISTRE_FAUTE_FICHIER_H_
#define PLATEFORME_REGISTRE_FAUTE_FICHIER_H_

#include "plateforme/types.h"

namespace plateforme::registre {

// Notes `code` as the calling thread's last failure of the file when it is
// one (busy, disk full, damaged, out of descriptors, access denied, cannot
// open, input/output); returns `code`.
LONG NoterFaute(LONG code);

}  // namespace plateforme::registre

#endif  // PLATEFORME_REGISTRE_FAUTE_FICHIER_H_
