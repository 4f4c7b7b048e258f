#include "server/Composants.h"

#include <iterator>

#include "server/TraductionAsciiHtml.h"
#include "server/ValidationMotsCles.h"
#include "shared/contrat.h"

namespace {

// The accented letters are written as their Windows-1252 bytes (0xE9 é,
// 0xE8 è, 0xE0 à), whatever the encoding of this file.
constexpr DescriptionComposant kComposants[] = {
    {&CLSID_ValidationMotsCles, &FabriqueValidationMotsCles::Allouer,
     "Composant interne de validation de mots cl\xE9s", "Composant.Interne.ValidationMotsCles",
     "Composant.Interne.ValidationMotsCles.1", nullptr},
    {&CLSID_TraductionAsciiHtml, &FabriqueTraductionAsciiHtml::Allouer,
     "Composant interne de traduction de ASCII \xE0 m\xE9tacaract\xE8re HTML",
     "Composant.Interne.Trad.ASCII.HTML", "Composant.Interne.Trad.ASCII.HTML.1", nullptr},
};

}  // namespace

std::span<const DescriptionComposant> Composants() { return kComposants; }
