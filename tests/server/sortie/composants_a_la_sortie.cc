// A client that keeps its components in a global and still uses, then
// releases them from its destructor, as the process exits: the server's
// module-wide objects must still be there. Exits 0 when every call gave the
// right answer; a sanitizer or a crash tells a use of a destroyed object.
#include <cstdlib>
#include <cstring>

#include "plateforme/com.h"
#include "shared/contrat.h"

namespace {

struct Porteurs {
  IValidationMotsCles* validateur = nullptr;
  ITraductionAsciiHtml* traducteur = nullptr;

  ~Porteurs() {
    if (validateur == nullptr || traducteur == nullptr) return;
    BYTE trouve = 0;
    if (FAILED(validateur->EstMotCle("while", &trouve)) || trouve != 1) std::_Exit(3);
    TexteHtml texte{};
    if (FAILED(traducteur->Traduire('<', &texte)) || texte.longueur != 4 ||
        std::memcmp(texte.caracteres, "&lt;", 4) != 0) {
      std::_Exit(4);
    }
    validateur->Release();
    traducteur->Release();
  }
} porteurs;

}  // namespace

int main() {
  if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 2;
  if (FAILED(CoCreateInstance(CLSID_ValidationMotsCles, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IValidationMotsCles,
                              reinterpret_cast<void**>(&porteurs.validateur))) ||
      FAILED(CoCreateInstance(CLSID_TraductionAsciiHtml, nullptr, CLSCTX_INPROC_SERVER,
                              IID_ITraductionAsciiHtml,
                              reinterpret_cast<void**>(&porteurs.traducteur)))) {
    return 2;
  }
  // Leaves the runtime entered and the components held, as such a client
  // does.
  return 0;
}
