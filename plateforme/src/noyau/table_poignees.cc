/*
 * Maps handles to objects through slots allocated in blocks. A slot's atomic word holds a
 * generation in its upper 32 bits and, below, an open bit and a count of calls in progress.
 * Inserer opens a slot, TrouverSansCache counts a call in, TerminerAppel counts it out and Fermer
 * clears the open bit; whichever of the last two leaves the slot closed and without calls recycles
 * it. Look-ups take no lock here: the lock guards the free list and the creation of slots.
 */
#include "noyau/table_poignees.h"

namespace plateforme::noyau {

constinit thread_local CacheFil::Entree CacheFil::entrees_[kEntrees]
    __attribute__((tls_model("initial-exec"))) = {};
constinit thread_local bool CacheFil::arme_ __attribute__((tls_model("initial-exec"))) = false;
constinit thread_local bool CacheFil::ferme_ __attribute__((tls_model("initial-exec"))) = false;
thread_local CacheFil::Garde CacheFil::garde_;

void TablePoignees::Reference::TerminerAppel() {
  uint64_t avant = case_->etat.fetch_sub(1, std::memory_order_acq_rel);
  // The last call on a handle closed meanwhile empties the slot.
  if ((avant & kOuverte) == 0 && (avant & kAppels) == 1)
    TablePoignees::Instance().RecyclerCase(case_);
}

HANDLE TablePoignees::Inserer(Objet* objet) {
  Case* c = nullptr;
  {
    std::lock_guard<std::mutex> verrou(verrou_);
    if (!libres_.empty()) {
      c = &blocs_[libres_.back() >> kBitsBloc].load(
          std::memory_order_relaxed)[libres_.back() & (kTailleBloc - 1)];
      libres_.pop_back();
    } else if (cases_ < kTailleBloc * kBlocsMax) {
      uint32_t index = cases_++;
      Case* bloc = blocs_[index >> kBitsBloc].load(std::memory_order_relaxed);
      if (bloc == nullptr) {
        bloc = new Case[kTailleBloc];
        for (uint32_t i = 0; i < kTailleBloc; ++i) bloc[i].index = index + i;
        // Pairs with the acquire load in CaseDe: a thread that sees the block also sees its
        // indices filled in.
        blocs_[index >> kBitsBloc].store(bloc, std::memory_order_release);
      }
      c = &bloc[index & (kTailleBloc - 1)];
    }
  }
  if (c == nullptr) {
    // The caller's reference is consumed on failure too.
    objet->Unref();
    return nullptr;
  }
  uint64_t generation = c->etat.load(std::memory_order_relaxed) >> 32;
  // Generation 0 is never handed out, as CaseDe rejects it. Slot 0 at generation 1 gives the
  // handle 0x100000004.
  if (generation == 0) generation = 1;
  c->objet.store(objet, std::memory_order_relaxed);
  c->etat.store((generation << 32) | kOuverte, std::memory_order_release);
  // Low two bits clear, like the values callers may have seen elsewhere;
  // index + 1 so that no handle is null.
  uintptr_t valeur = (generation << 32) | (uint64_t{c->index + 1} << 2);
  return reinterpret_cast<HANDLE>(valeur);
}

TablePoignees::Case* TablePoignees::CaseDe(HANDLE poignee, uint32_t* generation) const {
  uintptr_t valeur = reinterpret_cast<uintptr_t>(poignee);
  uint32_t bas = static_cast<uint32_t>(valeur);
  *generation = static_cast<uint32_t>(valeur >> 32);
  if ((bas & 3) != 0 || bas == 0 || *generation == 0) return nullptr;
  uint32_t index = (bas >> 2) - 1;
  if ((index >> kBitsBloc) >= kBlocsMax) return nullptr;
  Case* bloc = blocs_[index >> kBitsBloc].load(std::memory_order_acquire);
  return bloc == nullptr ? nullptr : &bloc[index & (kTailleBloc - 1)];
}

TablePoignees::Reference TablePoignees::TrouverEtRetenir(HANDLE poignee) {
  uintptr_t valeur = reinterpret_cast<uintptr_t>(poignee);
  CacheFil::Entree& entree = CacheFil::Pour(valeur);
  Reference ref = TrouverSansCache(poignee);
  if (ref.objet() != nullptr) CacheFil::Remplacer(entree, valeur, ref.case_, ref.objet());
  return ref;
}

TablePoignees::Reference TablePoignees::TrouverSansCache(HANDLE poignee) {
  uint32_t generation;
  Case* c = CaseDe(poignee, &generation);
  if (c == nullptr) return Reference();
  uint64_t etat = c->etat.load(std::memory_order_relaxed);
  do {
    // Checked again after each failed exchange, so a handle closed meanwhile is refused. A full
    // count is refused too, since one more would carry out of its bits.
    if ((etat >> 32) != generation || (etat & kOuverte) == 0 || (etat & kAppels) == kAppels) {
      return Reference();
    }
  } while (!c->etat.compare_exchange_weak(etat, etat + 1, std::memory_order_acquire,
                                          std::memory_order_relaxed));
  return Reference(c, c->objet.load(std::memory_order_relaxed));
}

bool TablePoignees::Fermer(HANDLE poignee) {
  uint32_t generation;
  Case* c = CaseDe(poignee, &generation);
  if (c == nullptr) return false;
  uint64_t etat = c->etat.load(std::memory_order_relaxed);
  do {
    if ((etat >> 32) != generation || (etat & kOuverte) == 0) return false;
  } while (!c->etat.compare_exchange_weak(etat, etat & ~kOuverte, std::memory_order_acq_rel,
                                          std::memory_order_relaxed));
  // With the open bit cleared no new call gets in; if some remain, the last TerminerAppel recycles
  // the slot.
  if ((etat & kAppels) == 0) RecyclerCase(c);
  return true;
}

void TablePoignees::RecyclerCase(Case* c) {
  Objet* objet = c->objet.exchange(nullptr, std::memory_order_acquire);
  uint64_t generation = (c->etat.load(std::memory_order_relaxed) >> 32) + 1;
  if (generation > 0xFFFFFFFFu) generation = 1;
  // The new generation must be stored before the index is put on the free list, or Inserer could
  // reuse the slot under the old one.
  c->etat.store(generation << 32, std::memory_order_release);
  {
    std::lock_guard<std::mutex> verrou(verrou_);
    libres_.push_back(c->index);
  }
  // Outside the lock, because this may run the object's destructor.
  objet->Unref();
}

}  // namespace plateforme::noyau
