#include "client/FilLecture.h"

#include <new>
#include <string>

#include "client/AttentePlace.h"
#include "client/DecodageUtf8.h"
#include "client/Echecs.h"
#include "client/TamponPartage.h"
#include "plateforme/flux_texte.h"
#include "plateforme/langue.h"
#include "plateforme/noyau.h"

void LireSource(std::istream& flux, ParametresFil& fil) {
  std::string ligne;
  while (std::getline(flux, ligne)) {
    ligne.push_back('\n');
    // A pass over a line just read, while it is in the cache; none once
    // the answer is known.
    if (fil.reperer_utf8 && !fil.utf8_vu) fil.utf8_vu = utf8::ContientSequence(ligne);
    // False once nobody drains the buffer: the rest would only pile up.
    if (!AttendrePlace(fil)) return;
    fil.tampon->Ajouter(ligne);
    // A line longer than the buffer's limit is rare; its storage is given
    // back rather than held, at that line's size, to the end of the run.
    if (ligne.capacity() > fil.limite) std::string().swap(ligne);
    Sleep(0);
  }
}

DWORD WINAPI FilLecture(LPVOID parametre) {
  auto* fil = static_cast<ParametresFil*>(parametre);
  try {
    plateforme::FluxTexteEntree flux;
    if (fil->ouvert.Valide()) {
      flux.Adopter(fil->ouvert.Liberer());
    } else {
      flux.Ouvrir(fil->chemin);
    }
    if (!flux.EstOuvert()) {
      fil->echec =
          plateforme::Former(_("cannot read %s: %s"), {Cite(fil->chemin), Raison(flux.Erreur())});
    } else {
      // A stream swallows an exception thrown while it extracts (exhausted
      // memory while a line grows) into its bad state, which would read as
      // the end of the input: have it thrown again instead.
      flux.exceptions(std::ios::badbit);
      try {
        LireSource(flux, *fil);
      } catch (const std::ios_base::failure&) {
        // The bad state from the stream itself; told below.
      }
      if (flux.Erreur() != 0 || flux.bad()) {
        fil->echec =
            plateforme::Former(_("cannot read %s: %s"), {Cite(fil->chemin), Raison(flux.Erreur())});
      }
    }
  } catch (const std::bad_alloc&) {
    Noter(fil->echec, _("out of memory while reading %s"), fil->chemin);
  } catch (...) {
    Noter(fil->echec, _("unexpected failure while reading %s"), fil->chemin);
  }
  // Owed on every way out, or the processing thread would poll forever.
  fil->termine.store(true, std::memory_order_release);
  return 0;
}
