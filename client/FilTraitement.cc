#include "client/FilTraitement.h"

#include <new>
#include <string>
#include <type_traits>

#include "bibliothèques/src/ChargeurCOM.h"
#include "client/AttentePlace.h"
#include "client/DecodageUtf8.h"
#include "client/DetenteurInterface.h"
#include "client/Echecs.h"
#include "client/Rendu.h"
#include "client/Surligneur.h"
#include "client/TamponPartage.h"
#include "client/TexteEnAttente.h"
#include "plateforme/com.h"
#include "plateforme/confiance.h"
#include "plateforme/langue.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"

namespace {

// Creates the component of class clsid, through composants when it is set
// and else through the runtime, and keeps its interface iid in detenteur.
// Returns the first failing result, or S_OK.
template <class I>
HRESULT Obtenir(SourceComposants* composants, const CLSID& clsid, const IID& iid,
                DetenteurInterface<I>& detenteur) {
  IUnknown* inconnu = nullptr;
  HRESULT hr = composants != nullptr
                   ? composants->Creer(clsid, &inconnu)
                   : CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&inconnu));
  if (FAILED(hr)) return hr;
  if (inconnu == nullptr) return E_POINTER;
  hr = inconnu->QueryInterface(iid, reinterpret_cast<void**>(detenteur.Adresse()));
  inconnu->Release();
  if (FAILED(hr)) {
    detenteur.Relacher();
    return hr;
  }
  return detenteur.Pointeur() != nullptr ? S_OK : E_POINTER;
}

// What the user can do about a component that could not be obtained: the
// advice depends on where the runtime's path from class to object broke.
// Only a registry that is damaged is worth moving aside: one that is busy
// or out of reach for now is sound, and discarding it would lose every
// registration in it.
// serveur is the file that offers the component, for the advice to
// register it.
std::string Conseil(HRESULT hr, const char* serveur) {
  const std::string registre = Cite(plateforme::CheminRegistre());
  const auto avec_registre = [&registre](const char* modele) {
    return plateforme::Former(modele, {registre});
  };
  const auto avec_serveur = [serveur](const char* modele) {
    return plateforme::Former(modele, {serveur});
  };
  switch (hr) {
    case REGDB_E_READREGDB:
      return avec_registre(
          _("the registry %s cannot be read: it is damaged or is not a registry; move it aside and "
            "register the server again"));
    case HRESULT_FROM_WIN32(ERROR_BUSY):
      return avec_registre(
          _("the registry %s is busy: another process holds it; try again once that process is "
            "done"));
    case HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES):
      return avec_registre(
          _("too many open files: no file descriptor is left to open the registry %s or the "
            "server; raise the limit (ulimit -n) or close files"));
    case E_ACCESSDENIED:
      return avec_registre(
          _("access denied to the registry %s or to the registered server file; check their "
            "permissions"));
    case HRESULT_FROM_WIN32(ERROR_CANTOPEN):
    case HRESULT_FROM_WIN32(ERROR_REGISTRY_IO_FAILED):
    case HRESULT_FROM_WIN32(ERROR_DISK_FULL):
      return avec_registre(
          _("the registry %s cannot be opened or read by the system; check that file"));
    case HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE):
      return avec_registre(
          _("the path of the registry %s or of the registered server file, without its symbolic "
            "links, is too long for the system to open; keep them at shorter paths"));
    case HRESULT_FROM_WIN32(ERROR_BAD_PATHNAME):
      return avec_registre(
          _("the path of the registry %s or of the registered server file goes through too many "
            "symbolic links; name them by paths with fewer links"));
    case CO_E_DLLNOTFOUND:
      return avec_serveur(
          _("the registered server file is missing; register the server again, e.g. "
            "\"enregistreur %s\""));
    case CO_E_ERRORINDLL:
      return avec_serveur(
          _("the registered server file cannot be loaded; register a working server, e.g. "
            "\"enregistreur %s\""));
    case CLASS_E_CLASSNOTAVAILABLE:
      return avec_serveur(
          _("the registered server does not offer the component's class; register the server "
            "that does, e.g. \"enregistreur %s\""));
    case E_NOINTERFACE:
      return _("the registered server does not offer the component's interface");
    case E_OUTOFMEMORY:
      return _("out of memory");
    case HRESULT_FROM_WIN32(ERROR_UNTRUSTED_MOUNT_POINT):
    case HRESULT_FROM_WIN32(ERROR_UNKNOWN_REVISION): {
      // The registry or the server was refused, or the registry is of a
      // newer schema: the platform's sentence names the file, what is wrong
      // and what to do. It is never worth discarding a newer registry.
      char refus[2048];
      if (RaisonDernierRefusA(refus, sizeof refus) > 0) return refus;
      if (hr == HRESULT_FROM_WIN32(ERROR_UNKNOWN_REVISION)) {
        return avec_registre(
            _("the registry %s was written by a newer version of the platform; use that "
              "version"));
      }
      return _("a file that others could change was refused");
    }
    default:
      // Named, since a user who registered in another registry (another
      // PLATEFORME_REGISTRE) would otherwise be told only to do it again.
      // TRANSLATORS: the registry, then the server's file.
      return plateforme::Former(
          _("register the component server first (registry %s), e.g. \"enregistreur %s\""),
          {registre, serveur});
  }
}

// The servers' files, as the user registers them.
constexpr const char* kOustrane = "Oustrane.so";
constexpr const char* kEcritures = "Ecritures.so";

std::string ComposantIntrouvable(const char* composant, HRESULT hr, const std::string& conseil) {
  // TRANSLATORS: the component, the runtime's result, then the advice.
  return plateforme::Former(_("cannot obtain the %s: result %s; %s"),
                            {composant, Hexadecimal(hr), conseil});
}

std::string ComposantIntrouvable(const char* composant, HRESULT hr, const char* serveur) {
  return ComposantIntrouvable(composant, hr, Conseil(hr, serveur));
}

// With --utf8, the validator not registered: whether the translator of
// characters is not either, so that a user who registered neither server
// is told of both at once rather than of the second once the first works.
bool AucunDesDeuxServeurs(SourceComposants* composants, HRESULT hr_validateur) {
  if (hr_validateur != REGDB_E_CLASSNOTREG) return false;
  DetenteurInterface<ITraductionUnicodeHtml> traducteur;
  return Obtenir(composants, CLSID_TraductionUnicodeHtml, IID_ITraductionUnicodeHtml, traducteur) ==
         REGDB_E_CLASSNOTREG;
}

std::string ConseilDeuxServeurs() {
  // TRANSLATORS: the registry, then the two servers' files.
  return plateforme::Former(
      _("register the component servers first (registry %s), e.g. \"enregistreur %s %s\""),
      {Cite(plateforme::CheminRegistre()), kOustrane, kEcritures});
}

// The streaming and drain loops of Traiter, with either translator;
// couper(attente, fin) cuts a token off attente and returns its HTML, as
// Rendu::Couper does.
template <class Traducteur, class Decoupe>
bool BouclerAvec(ParametresTraitement& traitement, Decoupe&& couper) {
  ParametresFil& entree = *traitement.entree;
  ParametresFil& sortie = *traitement.sortie;
  TamponPartage& source = *entree.tampon;
  TamponPartage& html = *sortie.tampon;
  TexteEnAttente attente;
  // The reader hands on whole lines, so the first text that arrives holds
  // the whole first line, and with it any mark at the start of the file.
  bool marque_vue = !std::is_same_v<Traducteur, ITraductionUnicodeHtml>;
  auto ajouter = [&] {
    attente.Ajouter(source.Emporter());
    if (!marque_vue && !attente.Vide()) {
      marque_vue = true;
      if (attente.Vue().substr(0, utf8::kMarqueOrdre.size()) == utf8::kMarqueOrdre) {
        attente.Retirer(utf8::kMarqueOrdre.size());
      }
    }
  };
  // One token cut and handed on, once the HTML buffer has room for it;
  // false when the writer stopped draining it. fin: no more text will be
  // added before the token is cut.
  DecorationJetons* decoration = traitement.decoration;
  uint64_t position = 0;
  auto rendre = [&](bool fin) {
    const size_t avant = attente.Taille();
    std::string jeton = couper(attente, fin);
    if (decoration != nullptr) {
      const uint64_t apres = position + (avant - attente.Taille());
      decoration->Decorer(position, apres, jeton);
      position = apres;
    }
    if (!AttendrePlace(sortie)) return false;
    html.Ajouter(jeton);
    Sleep(0);
    return true;
  };
  do {
    // Text piled up ahead of the cut stays in the source buffer, where it
    // holds the reader back; a token is then cut with what is pending.
    const bool plein = attente.Taille() > entree.limite;
    if (!plein) ajouter();
    if (!rendre(plein)) return false;
  } while (!entree.termine.load(std::memory_order_acquire));
  while (attente.Taille() > entree.limite) {
    if (!rendre(true)) return false;
  }
  // The reader made its last append before setting its flag.
  ajouter();
  while (!attente.Vide()) {
    if (!rendre(true)) return false;
  }
  return true;
}

// The loops of Traiter with the default highlighter alone, or with the
// renderer of the options.
template <class Traducteur>
bool Boucler(ParametresTraitement& traitement, IValidationMotsCles* validateur,
             Traducteur* traducteur) {
  if (traitement.rendu.Defaut()) {
    return BouclerAvec<Traducteur>(traitement, [&](TexteEnAttente& attente, bool) {
      return ExtraireJeton(attente, validateur, traducteur);
    });
  }
  Rendu<Traducteur> rendu(traitement.rendu, validateur, traducteur);
  return BouclerAvec<Traducteur>(
      traitement, [&](TexteEnAttente& attente, bool fin) { return rendu.Couper(attente, fin); });
}

// Runs the conversion and returns the thread's status; sets sortie->termine
// before the interfaces are released and the runtime is left.
DWORD Convertir(ParametresTraitement& traitement) {
  ChargeurCOM chargeur(ChargeurCOM::MultiFil);
  DetenteurInterface<IValidationMotsCles> validateur;
  // --syntaxe asks the validator of C++23's keywords, from the second server.
  const bool cpp23 = traitement.rendu.syntaxe;
  HRESULT hr = Obtenir(traitement.composants,
                       cpp23 ? CLSID_ValidationMotsClesCpp23 : CLSID_ValidationMotsCles,
                       IID_IValidationMotsCles, validateur);
  if (FAILED(hr)) {
    if (cpp23) {
      traitement.echec = ComposantIntrouvable(
          _("C++23 keyword validator (ValidationMotsClesCpp23)"), hr, kEcritures);
    } else {
      const char* composant = _("keyword validator (ValidationMotsCles)");
      traitement.echec = traitement.utf8 && AucunDesDeuxServeurs(traitement.composants, hr)
                             ? ComposantIntrouvable(composant, hr, ConseilDeuxServeurs())
                             : ComposantIntrouvable(composant, hr, kOustrane);
    }
    traitement.echec_commun = true;
    traitement.sortie->termine.store(true, std::memory_order_release);
    return static_cast<DWORD>(-1);
  }
  bool rendu;
  if (traitement.utf8) {
    DetenteurInterface<ITraductionUnicodeHtml> traducteur;
    hr = Obtenir(traitement.composants, CLSID_TraductionUnicodeHtml, IID_ITraductionUnicodeHtml,
                 traducteur);
    if (FAILED(hr)) {
      traitement.echec = ComposantIntrouvable(_("translator of characters (TraductionUnicodeHtml)"),
                                              hr, kEcritures);
      traitement.echec_commun = true;
      traitement.sortie->termine.store(true, std::memory_order_release);
      return static_cast<DWORD>(-1);
    }
    rendu = Traiter(traitement, validateur.Pointeur(), traducteur.Pointeur());
  } else {
    DetenteurInterface<ITraductionAsciiHtml> traducteur;
    hr = Obtenir(traitement.composants, CLSID_TraductionAsciiHtml, IID_ITraductionAsciiHtml,
                 traducteur);
    if (FAILED(hr)) {
      traitement.echec =
          ComposantIntrouvable(_("character translator (TraductionAsciiHtml)"), hr, kOustrane);
      traitement.echec_commun = true;
      traitement.sortie->termine.store(true, std::memory_order_release);
      return static_cast<DWORD>(-1);
    }
    rendu = Traiter(traitement, validateur.Pointeur(), traducteur.Pointeur());
  }
  traitement.sortie->termine.store(true, std::memory_order_release);
  // Otherwise the writer stopped first, and its record says why.
  return rendu ? 0 : static_cast<DWORD>(-1);
}

}  // namespace

bool Traiter(ParametresTraitement& traitement, IValidationMotsCles* validateur,
             ITraductionAsciiHtml* traducteur) {
  return Boucler(traitement, validateur, traducteur);
}

bool Traiter(ParametresTraitement& traitement, IValidationMotsCles* validateur,
             ITraductionUnicodeHtml* traducteur) {
  return Boucler(traitement, validateur, traducteur);
}

DWORD WINAPI FilTraitement(LPVOID parametre) {
  auto* traitement = static_cast<ParametresTraitement*>(parametre);
  DWORD resultat = static_cast<DWORD>(-1);
  try {
    resultat = Convertir(*traitement);
  } catch (const ChargeurCOM::ErreurChargement&) {
    traitement->echec.assign(_("cannot enter the component runtime"));
    traitement->echec_commun = true;
  } catch (const std::bad_alloc&) {
    Noter(traitement->echec, _("out of memory while converting %s"), traitement->entree->chemin);
  } catch (...) {
    Noter(traitement->echec, _("unexpected failure while converting %s"),
          traitement->entree->chemin);
  }
  // Also on the ways out by exception, or the writer would poll forever,
  // and the reader wait forever on a full source buffer.
  traitement->sortie->termine.store(true, std::memory_order_release);
  traitement->entree->Abandonner();
  return resultat;
}
