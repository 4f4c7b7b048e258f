#include "server/ChainesEnregistrement.h"

#include "bibliothèques/src/ObjetDuModule.h"

// The accented letters are written as their Windows-1252 bytes (0xE9 é,
// 0xE8 è, 0xE0 à), whatever the encoding of this file.
ChainesEnregistrement::ChainesEnregistrement()
    : nomModule("Oustrane.dll"),
      nomConvivialValidation("Composant interne de validation de mots cl\xE9s"),
      progIdIndependantValidation("Composant.Interne.ValidationMotsCles"),
      progIdValidation("Composant.Interne.ValidationMotsCles.1"),
      nomConvivialTraduction(
          "Composant interne de traduction de ASCII \xE0 m\xE9tacaract\xE8re HTML"),
      progIdIndependantTraduction("Composant.Interne.Trad.ASCII.HTML"),
      progIdTraduction("Composant.Interne.Trad.ASCII.HTML.1") {}

const ChainesEnregistrement& ChainesEnregistrement::Instance() {
  return ObjetDuModule<ChainesEnregistrement>::Obtenir();
}
