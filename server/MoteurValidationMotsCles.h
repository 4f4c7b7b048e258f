// The keyword validator's method, without any COM plumbing: the
// implementation base of ValidationMotsCles. It holds no data; the answers
// come from the module-wide ListeMotsCles.
//
// Thread-safe: it only reads the list and writes the caller's byte.
#ifndef SERVER_MOTEUR_VALIDATION_MOTS_CLES_H_
#define SERVER_MOTEUR_VALIDATION_MOTS_CLES_H_

#include "shared/contrat.h"

class MoteurValidationMotsCles : public virtual IValidationMotsCles {
 public:
  // Sets *trouve to 1 when the bytes of mot before its first NUL form a
  // keyword, else 0, and returns S_OK. A null mot gives 0 in *trouve and
  // E_POINTER; a null trouve gives E_POINTER. Allocates nothing.
  HRESULT STDMETHODCALLTYPE EstMotCle(const char* mot, BYTE* trouve) override;

  // What ObjetComposant serves: the interface implemented here, and its
  // identifier.
  using Interface = IValidationMotsCles;
  static const IID& Identifiant();

 protected:
  MoteurValidationMotsCles() = default;
  ~MoteurValidationMotsCles() = default;
};

#endif  // SERVER_MOTEUR_VALIDATION_MOTS_CLES_H_
