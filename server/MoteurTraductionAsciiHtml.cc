#include "server/MoteurTraductionAsciiHtml.h"

#include <cstring>

#include "server/TableEntites.h"

HRESULT STDMETHODCALLTYPE MoteurTraductionAsciiHtml::Traduire(BYTE octet, TexteHtml* texte) {
  return Copier(TableEntites::Instance().Texte(octet), texte);
}

HRESULT MoteurTraductionAsciiHtml::Copier(const std::string& source, TexteHtml* texte) {
  if (texte == nullptr) return E_POINTER;
  if (source.size() > sizeof(texte->caracteres)) return E_INVALIDARG;
  if (!source.empty()) std::memcpy(texte->caracteres, source.data(), source.size());
  texte->longueur = static_cast<DWORD>(source.size());
  return S_OK;
}
