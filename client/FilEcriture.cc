#include "client/FilEcriture.h"

#include <errno.h>

#include <new>
#include <string>

#include "client/Echecs.h"
#include "client/Fichiers.h"
#include "client/PageHtml5.h"
#include "client/TamponPartage.h"
#include "plateforme/flux_texte.h"
#include "plateforme/langue.h"
#include "plateforme/noyau.h"

namespace {

// Each fixed line is flushed, so the head is in the file before any body.
void Ligne(std::ostream& flux, const std::string& texte) {
  flux << texte << '\n';
  flux.flush();
}

// The page path as the title shows it: a '<' written as "&lt;", so that no
// path can open a tag (end the title, start a script), and a '&' as
// "&amp;", so that no path is read as an entity ("a&lt;b.html" shows as
// given); everything else, the directories included, as given.
std::string Titre(const std::string& chemin) {
  std::string titre;
  for (char c : chemin) {
    if (c == '<') {
      titre += "&lt;";
    } else if (c == '&') {
      titre += "&amp;";
    } else {
      titre.push_back(c);
    }
  }
  return titre;
}

// Most drains find nothing: the stream is then not even entered.
void Ecrire(std::ostream& flux, const std::string& texte) {
  if (texte.empty()) return;
  flux.write(texte.data(), static_cast<std::streamsize>(texte.size()));
}

// The default page's head, up to the body.
void EcrireTete(std::ostream& flux, ParametresFil& fil) {
  Ligne(flux, "<html>");
  Ligne(flux, "   <head>");
  Ligne(flux, "      <title>");
  Ligne(flux, "         " + Titre(fil.chemin));
  Ligne(flux, "      </title>");
  Ligne(flux, "   </head>");
  Ligne(flux, "   <body bgcolor=White>");
  Ligne(flux, "      <pre>");
}

// The default page's foot, after the body.
void EcrirePied(std::ostream& flux) {
  Ligne(flux, "      </pre>");
  Ligne(flux, "   </body>");
  Ligne(flux, "</html>");
}

}  // namespace

void EcrirePage(std::ostream& flux, ParametresFil& fil) {
  if (fil.html5) {
    EcrireTeteHtml5(flux, fil.chemin);
  } else {
    EcrireTete(flux, fil);
  }
  // A failed write ends the page: what follows could only be dropped, and
  // the source may never end.
  do {
    Ecrire(flux, fil.tampon->Emporter());
    Sleep(0);
  } while (!fil.termine.load(std::memory_order_acquire) && flux.good());
  if (!flux.good()) return;
  // Whatever was appended between the last drain and the flag.
  Ecrire(flux, fil.tampon->Emporter());
  if (fil.html5) {
    EcrirePiedHtml5(flux);
  } else {
    EcrirePied(flux);
  }
}

DWORD WINAPI FilEcriture(LPVOID parametre) {
  auto* fil = static_cast<ParametresFil*>(parametre);
  try {
    plateforme::FluxTexteSortie flux;
    if (fil->ouvert.Valide()) {
      flux.Adopter(fil->ouvert.Liberer());
    } else {
      Descripteur page;
      fil->echec = OuvrirPageDirecte(fil->chemin, &page);
      if (page.Valide()) flux.Adopter(page.Liberer());
    }
    EcrirePage(flux, *fil);
    // A write the stream refused without a system error shows as its bad
    // state only.
    const bool refuse = flux.bad();
    if (flux.EstOuvert() && (!flux.Fermer() || refuse)) {
      fil->echec =
          plateforme::Former(_("cannot write %s: %s"), {Cite(fil->chemin), Raison(flux.Erreur())});
      fil->page_fermee = flux.Erreur() == EPIPE;
    }
  } catch (const std::bad_alloc&) {
    Noter(fil->echec, _("out of memory while writing %s"), fil->chemin);
  } catch (...) {
    Noter(fil->echec, _("unexpected failure while writing %s"), fil->chemin);
  }
  // On every way out: a failure above stopped the drain before termine, and
  // the processing thread must stop filling the buffer.
  fil->Abandonner();
  return 0;
}
