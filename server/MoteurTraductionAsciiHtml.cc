#include "server/MoteurTraductionAsciiHtml.h"

#include <cstdint>
#include <cstring>

#include "server/TableEntites.h"

namespace {

// Copies exactly n bytes (n at most 8) of source to destination without a
// loop: two loads and two stores of a power-of-two width that cover [0, n)
// between them, overlapping in the middle. Nothing at or past n is written,
// as the record's contract requires.
inline void CopierCourt(BYTE* destination, const char* source, uint32_t n) {
  if (n >= 4) {
    uint32_t debut;
    uint32_t fin;
    std::memcpy(&debut, source, 4);
    std::memcpy(&fin, source + n - 4, 4);
    std::memcpy(destination, &debut, 4);
    std::memcpy(destination + n - 4, &fin, 4);
  } else if (n >= 2) {
    uint16_t debut;
    uint16_t fin;
    std::memcpy(&debut, source, 2);
    std::memcpy(&fin, source + n - 2, 2);
    std::memcpy(destination, &debut, 2);
    std::memcpy(destination + n - 2, &fin, 2);
  } else if (n == 1) {
    destination[0] = static_cast<BYTE>(source[0]);
  }
}

}  // namespace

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
