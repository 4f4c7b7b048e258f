#include "server/MoteurTraductionAsciiHtml.h"

#include "bibliothèques/src/CopieCourte.h"
#include "server/TableEntites.h"

const IID& MoteurTraductionAsciiHtml::Identifiant() { return IID_ITraductionAsciiHtml; }

HRESULT STDMETHODCALLTYPE MoteurTraductionAsciiHtml::Traduire(BYTE octet, TexteHtml* texte) {
  // Called for nearly every byte of a converted file: the usual path reads
  // the published compact texts and calls nothing, so that it needs no
  // frame; everything else takes the table through Instance().
  const TableEntites::Compacte* compactes = TableEntites::CompactesPublies();
  if (texte == nullptr || compactes == nullptr || !compactes[octet].compacte()) [[unlikely]] {
    return TraduireDepuisLaTable(octet, texte);
  }
  const TableEntites::Compacte& entree = compactes[octet];
  CopierCourt(texte->caracteres, entree.octets, entree.longueur);
  texte->longueur = entree.longueur;
  return S_OK;
}

HRESULT MoteurTraductionAsciiHtml::TraduireDepuisLaTable(BYTE octet, TexteHtml* texte) {
  if (texte == nullptr) return E_POINTER;
  return Copier(TableEntites::Instance().Texte(octet), texte);
}

HRESULT MoteurTraductionAsciiHtml::Copier(const std::string& source, TexteHtml* texte) {
  if (texte == nullptr) return E_POINTER;
  if (source.size() > sizeof(texte->caracteres)) return E_INVALIDARG;
  if (!source.empty()) std::memcpy(texte->caracteres, source.data(), source.size());
  texte->longueur = static_cast<DWORD>(source.size());
  return S_OK;
}
