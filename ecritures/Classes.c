#include "Classes.h"

#include "TraductionUnicodeHtml.h"
#include "ValidationMotsClesCpp23.h"
#include "shared/contrat.h"

/* The accented letters are written as their Windows-1252 bytes (0xE8 è,
 * 0xE9 é), as Oustrane's are, whatever the encoding of this file. */
const ClasseServie kClassesServies[] = {
    {&CLSID_TraductionUnicodeHtml, CreerTraductionUnicodeHtml,
     "Composant externe de traduction de caract\xE8re Unicode en HTML",
     "Composant.Externe.Trad.Unicode.HTML", "Composant.Externe.Trad.Unicode.HTML.1"},
    {&CLSID_ValidationMotsClesCpp23, CreerValidationMotsClesCpp23,
     "Composant externe de validation de mots cl\xE9s C++23",
     "Composant.Externe.ValidationMotsCles.Cpp23", "Composant.Externe.ValidationMotsCles.Cpp23.1"},
};
const size_t kNombreClassesServies = sizeof kClassesServies / sizeof kClassesServies[0];

const ClasseServie* ClasseServieDe(REFCLSID clsid) {
  for (size_t i = 0; i < kNombreClassesServies; ++i) {
    if (IsEqualGUID(clsid, kClassesServies[i].clsid)) return &kClassesServies[i];
  }
  return NULL;
}
