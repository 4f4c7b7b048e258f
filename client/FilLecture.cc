#include "client/FilLecture.h"

#include <memory>
#include <new>
#include <string>

#include "client/AttentePlace.h"
#include "client/CanalSource.h"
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
    std::unique_ptr<plateforme::CanalOctets> canal;
    if (const int erreur = OuvrirCanalSource(*fil, &canal); erreur != 0) {
      fil->echec = plateforme::Former(_("cannot read %s: %s"), {Cite(fil->chemin), Raison(erreur)});
    } else {
      plateforme::FluxTexteEntree flux(std::move(canal));
      // A stream swallows an exception thrown while it extracts (exhausted
      // memory while a line grows) into its bad state, which would read as
      // the end of the input: have it thrown again instead.
      flux.exceptions(std::ios::badbit);
      try {
        LireSource(flux, *fil);
      } catch (const std::ios_base::failure&) {
        // The bad state from the stream itself; told below.
      }
      if (fil->abandonne.load(std::memory_order_acquire)) {
        // Nobody drains the text any more: the reading was stopped, or a
        // read cut short (ECANCELED), on purpose; the stage that stopped
        // draining has the run's reason.
      } else if (flux.Erreur() != 0 || flux.bad()) {
        fil->echec =
            plateforme::Former(_("cannot read %s: %s"), {Cite(fil->chemin), Raison(flux.Erreur())});
      } else {
        fil->fin_texte = flux.PositionFinTexte();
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
