#include "server/MoteurValidationMotsCles.h"

#include "server/ListeMotsCles.h"

const IID& MoteurValidationMotsCles::Identifiant() { return IID_IValidationMotsCles; }

HRESULT STDMETHODCALLTYPE MoteurValidationMotsCles::EstMotCle(const char* mot, BYTE* trouve) {
  if (trouve == nullptr) return E_POINTER;
  *trouve = 0;
  if (mot == nullptr) return E_POINTER;
  // The word is looked at where it stands: no copy, so nothing to allocate
  // on a call made for nearly every word of a file.
  *trouve = ListeMotsCles::Instance().ContientChaine(mot) ? 1 : 0;
  return S_OK;
}
