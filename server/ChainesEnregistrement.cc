/*
 * Copies the C strings of each component row into owned std::strings while the object is
 * constructed; Instance() gets the shared object from ObjetDuModule.
 */
#include "server/ChainesEnregistrement.h"

#include "bibliothèques/src/ObjetDuModule.h"
#include "server/Composants.h"

namespace {

// The texts of each row of Composants(), in its order.
std::vector<ChainesEnregistrement::Composant> TextesDesComposants() {
  std::vector<ChainesEnregistrement::Composant> copies;
  copies.reserve(Composants().size());
  for (const DescriptionComposant& c : Composants()) {
    // Initialised by position: all three fields are strings, so a swapped order would still
    // compile.
    copies.push_back({c.nomConvivial, c.progIdIndependant, c.progId});
  }
  return copies;
}

}  // namespace

ChainesEnregistrement::ChainesEnregistrement()
    : nomModule("Oustrane.dll"), composants(TextesDesComposants()) {}

const ChainesEnregistrement& ChainesEnregistrement::Instance() {
  return ObjetDuModule<ChainesEnregistrement>::Instance();
}
