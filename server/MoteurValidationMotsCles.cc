#include "server/MoteurValidationMotsCles.h"

#include <cstring>
#include <new>
#include <string>

#include "server/ListeMotsCles.h"

HRESULT STDMETHODCALLTYPE MoteurValidationMotsCles::EstMotCle(const char* mot, BYTE* trouve) {
  if (trouve == nullptr) return E_POINTER;
  *trouve = 0;
  if (mot == nullptr) return E_POINTER;
  try {
    const std::string copie(mot, std::strlen(mot));
    *trouve = ListeMotsCles::Instance().Contient(copie) ? 1 : 0;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
