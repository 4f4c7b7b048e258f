// What the Reg* entries return when their C++ inside throws: they are C
// functions, called by C code (a server's DllRegisterServer among them)
// that cannot unwind an exception, so none may leave them.
#ifndef PLATEFORME_REGISTRE_SANS_EXCEPTION_H_
#define PLATEFORME_REGISTRE_SANS_EXCEPTION_H_

#include <new>

#include "plateforme/erreurs.h"

namespace plateforme::registre {

// Runs `corps` and returns its code; ERROR_NOT_ENOUGH_MEMORY when memory
// ran out for it (a store's strings, the trust rules' first lookups). Any
// other exception ends the process: none is expected here.
template <typename Corps>
LONG SansException(Corps&& corps) noexcept {
  try {
    return corps();
  } catch (const std::bad_alloc&) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

}  // namespace plateforme::registre

#endif  // PLATEFORME_REGISTRE_SANS_EXCEPTION_H_
