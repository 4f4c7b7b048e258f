#include "Enregistrement.h"

#include <stdlib.h>
#include <string.h>

#include "Classes.h"
#include "plateforme/com.h"
#include "plateforme/noyau.h"
#include "plateforme/registre.h"

/* "CLSID\{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and its NUL. */
enum { kTailleClsid = 39, kTailleCheminClsid = 6 + kTailleClsid };
/* The longest path written: a ProgID of the table and "\CLSID", or the
 * class key and "\VersionIndependentProgID". */
enum { kTailleChemin = 128 };

static void TexteClsid(const CLSID* clsid, char texte[kTailleClsid]) {
  OLECHAR large[kTailleClsid];
  StringFromGUID2(clsid, large, kTailleClsid);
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
          (LPCSTR)kClassesServies, &module) ||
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

/* The nine keys of one class, in the order of Enregistrement.h. Nonzero
 * when all were written. */
static int EnregistrerClasse(const ClasseServie* c, const char* serveur) {
  char clsid[kTailleClsid];
  TexteClsid(c->clsid, clsid);
  char cheminClsid[kTailleCheminClsid];
  memcpy(cheminClsid, "CLSID\\", 6);
  memcpy(cheminClsid + 6, clsid, kTailleClsid);
  return CreerCle(cheminClsid, NULL, c->nom) && CreerCle(cheminClsid, "InprocServer32", serveur) &&
         CreerCle(cheminClsid, "ProgID", c->progid) &&
         CreerCle(cheminClsid, "VersionIndependentProgID", c->progid_independant) &&
         CreerCle(c->progid_independant, NULL, c->nom) &&
         CreerCle(c->progid_independant, "CLSID", clsid) &&
         CreerCle(c->progid_independant, "CurVer", c->progid) &&
         CreerCle(c->progid, NULL, c->nom) && CreerCle(c->progid, "CLSID", clsid);
}

HRESULT EnregistrerClasses(void) {
  int memoireEpuisee = 0;
  char* serveur = CheminServeur(&memoireEpuisee);
  if (serveur == NULL) return memoireEpuisee ? E_OUTOFMEMORY : E_FAIL;
  int ok = 1;
  for (size_t i = 0; ok && i < kNombreClassesServies; ++i) {
    ok = EnregistrerClasse(&kClassesServies[i], serveur);
  }
  free(serveur);
  return ok ? S_OK : E_FAIL;
}

HRESULT DesenregistrerClasses(void) {
  int ok = 1;
  for (size_t i = 0; ok && i < kNombreClassesServies; ++i) {
    const ClasseServie* c = &kClassesServies[i];
    char cheminClsid[kTailleCheminClsid];
    memcpy(cheminClsid, "CLSID\\", 6);
    TexteClsid(c->clsid, cheminClsid + 6);
    /* Each key with everything below it, all of it or none; the first
     * missing or failing one ends the walk. */
    ok = SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, cheminClsid) == ERROR_SUCCESS &&
         SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, c->progid_independant) == ERROR_SUCCESS &&
         SupprimerArbreRegistreA(HKEY_CLASSES_ROOT, c->progid) == ERROR_SUCCESS;
  }
  return ok ? S_OK : E_FAIL;
}
