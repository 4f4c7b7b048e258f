#include "server/MoteurTraductionAsciiHtml.h"

#include <cstring>

#include "server/TableEntites.h"

HRESULT STDMETHODCALLTYPE MoteurTraductionAsciiHtml::Traduire(BYTE octet, TexteHtml* texte) {
  // Called for nearly every byte of a converted file, and the table's texts
  // are 8 bytes at most: a short inline copy costs less than a call to
  // memcpy, and one byte (most of them) less still.
  const std::string& source = TableEntites::Instance().Texte(octet);
  if (texte == nullptr) return E_POINTER;
  const size_t longueur = source.size();
  if (longueur == 1) {
    texte->caracteres[0] = static_cast<BYTE>(source[0]);
  } else if (longueur > 8) {
    return Copier(source, texte);
  } else {
    for (size_t i = 0; i < longueur; ++i) texte->caracteres[i] = static_cast<BYTE>(source[i]);
  }
  texte->longueur = static_cast<DWORD>(longueur);
  return S_OK;
}

HRESULT MoteurTraductionAsciiHtml::Copier(const std::string& source, TexteHtml* texte) {
  if (texte == nullptr) return E_POINTER;
  if (source.size() > sizeof(texte->caracteres)) return E_INVALIDARG;
  if (!source.empty()) std::memcpy(texte->caracteres, source.data(), source.size());
  texte->longueur = static_cast<DWORD>(source.size());
  return S_OK;
}
