#include "ComposantsNuls.h"

HRESULT STDMETHODCALLTYPE ValidateurNul::QueryInterface(REFIID, void** objet) {
  if (objet != nullptr) *objet = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE ValidateurNul::EstMotCle(const char*, BYTE* trouve) {
  *trouve = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TraducteurNul::QueryInterface(REFIID, void** objet) {
  if (objet != nullptr) *objet = nullptr;
  return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE TraducteurNul::Traduire(BYTE octet, TexteHtml* texte) {
  texte->caracteres[0] = octet;
  texte->longueur = 1;
  return S_OK;
}
