// Behind a server's E_FAIL, the registry's own failure as the platform
// notes it for the registration host, and the clause that names it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CauseRegistre.h"
#include "plateforme/com.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"
#include "plateforme/registre_magasin.h"

namespace {

using plateforme::OperationMagasin;

// Loads the real server, as the host does, and calls an export of it.
HRESULT Appeler(const char* point_entree) {
  HMODULE serveur = LoadLibraryA(OUSTRANE);
  if (serveur == nullptr) return E_UNEXPECTED;
  auto appel = reinterpret_cast<LPFNREGISTRATION>(GetProcAddress(serveur, point_entree));
  HRESULT hr = appel != nullptr ? appel() : E_UNEXPECTED;
  FreeLibrary(serveur);
  return hr;
}

TEST(CauseRegistre, LaFauteDuFichierDerriereLEchecDuServeur) {
  struct Cas {
    const char* quoi;
    OperationMagasin operation;
    LONG code;
    const char* point_entree;
    LONG faute;         // what the platform notes
    const char* cause;  // a part of its clause; "" for none
  } cas[] = {
      {"full disk", OperationMagasin::EcrireValeur, ERROR_DISK_FULL, "DllRegisterServer",
       ERROR_DISK_FULL, "the disk is full"},
      {"busy", OperationMagasin::Creer, ERROR_BUSY, "DllRegisterServer", ERROR_BUSY,
       "another process holds it"},
      {"damaged", OperationMagasin::Creer, ERROR_BADDB, "DllRegisterServer", ERROR_BADDB,
       "damaged or is not a registry"},
      // Nothing to remove: the key is missing, which says nothing of the file.
      {"nothing registered", OperationMagasin::EnUneFois, ERROR_SUCCESS, "DllUnregisterServer",
       ERROR_SUCCESS, ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    auto defaillant =
        std::make_shared<plateforme::MagasinDefaillant>(plateforme::CreerMagasinMemoire());
    if (c.code != ERROR_SUCCESS) defaillant->FaireEchouer(c.operation, c.code);
    plateforme::MagasinInstalle installe(defaillant);
    OublierFauteRegistre();
    EXPECT_EQ(Appeler(c.point_entree), E_FAIL);
    EXPECT_EQ(DerniereFauteRegistre(), c.faute);
    const std::string cause = enregistreur::CauseRegistre(DerniereFauteRegistre());
    if (*c.cause == '\0') {
      EXPECT_EQ(cause, "");
    } else {
      EXPECT_NE(cause.find(c.cause), std::string::npos) << cause;
    }
  }
}

}  // namespace
