// Installing a store under the Reg* calls, for tests.
#include "plateforme/registre_magasin.h"

namespace plateforme {

void InstallerMagasin(std::shared_ptr<MagasinRegistre> magasin) {
  registre::Imposer(std::move(magasin));
}

void RestaurerMagasinParDefaut() { InstallerMagasin(nullptr); }

MagasinInstalle::MagasinInstalle(std::shared_ptr<MagasinRegistre> magasin)
    : avant_(registre::Imposer(std::move(magasin))) {}

MagasinInstalle::~MagasinInstalle() { registre::Imposer(std::move(avant_)); }

}  // namespace plateforme
