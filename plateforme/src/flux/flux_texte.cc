// FluxTexteEntree and FluxTexteSortie: std::iostreams over the block buffers,
// opening files through the descriptor channel.
#include "plateforme/flux_texte.h"

#include "flux/canal_descripteur.h"
#include "flux/tampon_entree.h"
#include "flux/tampon_sortie.h"

namespace plateforme {

namespace {
// The raw block of files: large enough that system calls are rare, small
// enough to stay in the cache while it is converted.
constexpr size_t kTailleBlocFichier = size_t{1} << 16;

// What both streams' Ouvrir do: drop the previous file, then attach the one
// `ouvrir` opens, or fail the stream with the system's error.
template <typename Flux, typename Tampon>
bool OuvrirFichier(Flux& flux, Tampon& tampon, const std::string& chemin,
                   int (*ouvrir)(const std::string&, std::unique_ptr<CanalOctets>*)) {
  tampon.Detacher();
  flux.clear();
  std::unique_ptr<CanalOctets> canal;
  if (int err = ouvrir(chemin, &canal); err != 0) {
    tampon.Attacher(nullptr, 0);  // forgets an earlier file's error
    tampon.NoterErreur(err);
    flux.setstate(std::ios::failbit);
    return false;
  }
  tampon.Attacher(std::move(canal), kTailleBlocFichier);
  return true;
}

// What both streams' Adopter do: as OuvrirFichier, with a descriptor that
// is already open.
template <typename Flux, typename Tampon>
void AdopterDescripteur(Flux& flux, Tampon& tampon, int descripteur) {
  std::unique_ptr<CanalOctets> canal = flux::Adopter(descripteur);
  tampon.Detacher();
  flux.clear();
  tampon.Attacher(std::move(canal), kTailleBlocFichier);
}
}  // namespace

FluxTexteEntree::FluxTexteEntree()
    : std::istream(nullptr), tampon_(std::make_unique<Tampon>(this)) {
  rdbuf(tampon_.get());
}

FluxTexteEntree::FluxTexteEntree(const std::string& chemin) : FluxTexteEntree() { Ouvrir(chemin); }

FluxTexteEntree::FluxTexteEntree(std::unique_ptr<CanalOctets> canal, size_t taille_bloc)
    : FluxTexteEntree() {
  tampon_->Attacher(std::move(canal), taille_bloc);
}

FluxTexteEntree::~FluxTexteEntree() { tampon_->Detacher(); }

bool FluxTexteEntree::Ouvrir(const std::string& chemin) {
  return OuvrirFichier(*this, *tampon_, chemin, &flux::OuvrirEnLecture);
}

void FluxTexteEntree::Adopter(int descripteur) { AdopterDescripteur(*this, *tampon_, descripteur); }

bool FluxTexteEntree::EstOuvert() const { return tampon_->EstAttache(); }

void FluxTexteEntree::Fermer() { tampon_->Detacher(); }

int FluxTexteEntree::Erreur() const { return tampon_->Erreur(); }

off_t FluxTexteEntree::PositionFinTexte() const { return tampon_->PositionFinTexte(); }

FluxTexteSortie::FluxTexteSortie() : std::ostream(nullptr), tampon_(std::make_unique<Tampon>()) {
  rdbuf(tampon_.get());
}

FluxTexteSortie::FluxTexteSortie(const std::string& chemin) : FluxTexteSortie() { Ouvrir(chemin); }

FluxTexteSortie::FluxTexteSortie(std::unique_ptr<CanalOctets> canal, size_t taille_bloc)
    : FluxTexteSortie() {
  tampon_->Attacher(std::move(canal), taille_bloc);
}

// A stream dropped without Fermer still gets its text written; whoever needs
// to know whether that worked calls Fermer.
FluxTexteSortie::~FluxTexteSortie() { tampon_->Detacher(); }

bool FluxTexteSortie::Ouvrir(const std::string& chemin) {
  return OuvrirFichier(*this, *tampon_, chemin, &flux::OuvrirEnEcriture);
}

void FluxTexteSortie::Adopter(int descripteur) { AdopterDescripteur(*this, *tampon_, descripteur); }

bool FluxTexteSortie::EstOuvert() const { return tampon_->EstAttache(); }

bool FluxTexteSortie::Fermer() {
  if (!tampon_->Detacher()) {
    setstate(badbit);
    return false;
  }
  return true;
}

int FluxTexteSortie::Erreur() const { return tampon_->Erreur(); }

}  // namespace plateforme
