#include "Enregistrement.h"

#include <stdlib.h>
#include <string.h>

#include "plateforme/com.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"
#include "shared/contrat.h"

/* The accented letters are written as their Windows-1252 bytes (0xE8 è),
 * as Oustrane's are, whatever the encoding of this file. */
static const char kNomConvivial[] =
    "Composant externe de traduction de caract\xE8re Unicode en HTML";
static const char kProgId[] = "Composant.Externe.Trad.Unicode.HTML.1";
static const char kProgIdIndependant[] = "Composant.Externe.Trad.Unicode.HTML";

/* "CLSID\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and its NUL. */
enum { kTailleClsid = 39, kTailleCheminClsid = 6 + kTailleClsid };
/* The longest path written: the class key and "\VersionIndependentProgID". */
enum { kTailleChemin = kTailleCheminClsid + 32 };

static void TexteClsid(char texte[kTailleClsid]) {
  OLECHAR large[kTailleClsid];
  StringFromGUID2(&CLSID_TraductionUnicodeHtml, large, kTailleClsid);
  for (int i = 0; i < kTailleClsid; ++i) texte[i] = (char)(large[i] & 0xFF);
}

/* The absolute path of the file this code was loaded from, found from an
 * address inside it: the name the module was loaded under may be a renamed
 * copy or a link. Read whole whatever its length. NULL when the system
 * cannot tell or memory runs out; the caller frees it. */
static char* CheminServeur(int* memoireEpuisee) {
  HMODULE module = NULL;
  if (!GetModuleHandleExA(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          kNomConvivial, &module) ||
      module == NULL) {
    return NULL;
  }
  for (DWORD taille = 512; taille <= (DWORD)1 << 30; taille *= 2) {
    char* chemin = malloc(taille);
    if (chemin == NULL) {
      *memoireEpuisee = 1;
      return NULL;
    }
    const DWORD longueur = GetModuleFileNameA(module, chemin, taille);
    if (longueur != 0 && longueur < taille) return chemin;
    free(chemin);
    if (longueur == 0) return NULL;
  }
  return NULL;
}

/* Creates parent\sous (parent alone when sous is NULL) with valeur as its
 * default value. Nonzero on success. */
static int CreerCle(const char* parent, const char* sous, const char* valeur) {
  char chemin[kTailleChemin];
  const char* nom = parent;
  if (sous != NULL) {
    const size_t a = strlen(parent), b = strlen(sous);
    if (a + 1 + b >= sizeof chemin) return 0;
    memcpy(chemin, parent, a);
    chemin[a] = '\\';
    memcpy(chemin + a + 1, sous, b + 1);
    nom = chemin;
  }
  HKEY cle = NULL;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, nom, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      NULL, &cle, NULL) != ERROR_SUCCESS) {
    return 0;
  }
  const LONG statut =
      RegSetValueExA(cle, NULL, 0, REG_SZ, (const BYTE*)valeur, (DWORD)(strlen(valeur) + 1));
  RegCloseKey(cle);
  return statut == ERROR_SUCCESS;
}

HRESULT EnregistrerTraduction(void) {
  int memoireEpuisee = 0;
  char* serveur = CheminServeur(&memoireEpuisee);
  if (serveur == NULL) return memoireEpuisee ? E_OUTOFMEMORY : E_FAIL;
  char clsid[kTailleClsid];
  TexteClsid(clsid);
  char cheminClsid[kTailleCheminClsid];
  memcpy(cheminClsid, "CLSID\\", 6);
  memcpy(cheminClsid + 6, clsid, kTailleClsid);

  const int ok = CreerCle(cheminClsid, NULL, kNomConvivial) &&
                 CreerCle(cheminClsid, "InprocServer32", serveur) &&
                 CreerCle(cheminClsid, "ProgID", kProgId) &&
                 CreerCle(cheminClsid, "VersionIndependentProgID", kProgIdIndependant) &&
                 CreerCle(kProgIdIndependant, NULL, kNomConvivial) &&
                 CreerCle(kProgIdIndependant, "CLSID", clsid) &&
                 CreerCle(kProgIdIndependant, "CurVer", kProgId) &&
                 CreerCle(kProgId, NULL, kNomConvivial) && CreerCle(kProgId, "CLSID", clsid);
  free(serveur);
  return ok ? S_OK : E_FAIL;
}

HRESULT DesenregistrerTraduction(void) {
  char cheminClsid[kTailleCheminClsid];
  memcpy(cheminClsid, "CLSID\\", 6);
  TexteClsid(cheminClsid + 6);
  /* Each key with everything below it, all of it or none; the first
   * missing or failing one ends the walk. */
  const int ok = SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, cheminClsid) == ERROR_SUCCESS &&
                 SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, kProgIdIndependant) == ERROR_SUCCESS &&
                 SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, kProgId) == ERROR_SUCCESS;
  return ok ? S_OK : E_FAIL;
}
