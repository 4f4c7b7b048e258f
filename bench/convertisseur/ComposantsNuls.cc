/*
 * Both methods write their result straight through the caller's pointer and return S_OK.
 */
#include "ComposantsNuls.h"

HRESULT STDMETHODCALLTYPE ValidateurNul::EstMotCle(const char*, BYTE* trouve) {
  *trouve = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TraducteurNul::Traduire(BYTE octet, TexteHtml* texte) {
  texte->caracteres[0] = octet;
  texte->longueur = 1;
  return S_OK;
}
