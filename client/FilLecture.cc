#include "client/FilLecture.h"

#include <new>
#include <string>

#include "client/Echecs.h"
#include "client/TamponPartage.h"
#include "plateforme/flux_texte.h"
#include "plateforme/noyau.h"

void LireSource(std::istream& flux, ParametresFil& fil) {
  std::string ligne;
  while (std::getline(flux, ligne)) {
    ligne.push_back('\n');
    fil.tampon->Ajouter(ligne);
    Sleep(0);
  }
}

DWORD WINAPI FilLecture(LPVOID parametre) {
  auto* fil = static_cast<ParametresFil*>(parametre);
  try {
    plateforme::FluxTexteEntree flux(fil->chemin);
    if (!flux.EstOuvert()) {
      fil->echec = "cannot read " + Cite(fil->chemin) + ": " + Raison(flux.Erreur());
    } else {
      LireSource(flux, *fil);
      if (flux.Erreur() != 0) {
        fil->echec = "cannot read " + Cite(fil->chemin) + ": " + Raison(flux.Erreur());
      }
    }
  } catch (const std::bad_alloc&) {
    Noter(fil->echec, "out of memory while reading ", fil->chemin);
  } catch (...) {
    Noter(fil->echec, "unexpected failure while reading ", fil->chemin);
  }
  // Owed on every way out, or the processing thread would poll forever.
  fil->termine.store(true, std::memory_order_release);
  return 0;
}
