// The character translator's method, without any COM plumbing: the
// implementation base of TraductionAsciiHtml. It holds no data; the texts
// come from the module-wide TableEntites.
//
// Thread-safe: it only reads the table and writes the caller's record.
#ifndef SERVER_MOTEUR_TRADUCTION_ASCII_HTML_H_
#define SERVER_MOTEUR_TRADUCTION_ASCII_HTML_H_

#include <string>

#include "shared/contrat.h"

class MoteurTraductionAsciiHtml : public virtual ITraductionAsciiHtml {
 public:
  // Copies the HTML text of octet into the first bytes of texte->caracteres,
  // stores its length in texte->longueur and returns S_OK; nothing after the
  // text is written. A null texte gives E_POINTER.
  HRESULT STDMETHODCALLTYPE Traduire(BYTE octet, TexteHtml* texte) override;

  // The copy itself, for any text: E_INVALIDARG with the record untouched
  // when the text is longer than the 64 bytes of caracteres.
  static HRESULT Copier(const std::string& source, TexteHtml* texte);

  // What ObjetComposant serves: the interface implemented here, and its
  // identifier.
  using Interface = ITraductionAsciiHtml;
  static const IID& Identifiant();

 private:
  // Traduire through the table's strings, for whatever its fast path does
  // not take.
  __attribute__((noinline)) static HRESULT TraduireDepuisLaTable(BYTE octet, TexteHtml* texte);

 protected:
  MoteurTraductionAsciiHtml() = default;
  ~MoteurTraductionAsciiHtml() = default;
};

#endif  // SERVER_MOTEUR_TRADUCTION_ASCII_HTML_H_
