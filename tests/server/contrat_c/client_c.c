/* The contract as a foreign client would declare it, with nothing from the
 * project's headers: 16-byte identifiers, 32-bit results and counts, slot
 * tables in their fixed order, and the 68-byte record. What the components
 * must answer comes from the tests' own lists (tests/support). */
#include "client_c.h"

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "support/EntitesAttendues.h"
#include "support/MotsClesAttendus.h"

/* 4 + 2 + 2 + 8 bytes with no padding, so its address can be passed where the module reads a
   16-byte identifier. */
typedef struct {
  uint32_t d1;
  uint16_t d2, d3;
  uint8_t d4[8];
} Ident;

typedef struct {
  uint8_t caracteres[64];
  uint32_t longueur;
} Texte;
_Static_assert(sizeof(Texte) == 68, "68-byte record");
_Static_assert(offsetof(Texte, longueur) == 64, "length at offset 64");

typedef struct Objet Objet;
typedef int32_t (*FnQuery)(Objet*, const Ident*, void**);
typedef uint32_t (*FnCompte)(Objet*);

/* Calls go by slot position, not by name: moving a member here would call another function. The
   first three slots are the same in each table. */
typedef struct {
  FnQuery QueryInterface;
  FnCompte AddRef;
  FnCompte Release;
  int32_t (*CreateInstance)(Objet*, Objet*, const Ident*, void**);
  int32_t (*LockServer)(Objet*, int32_t);
} TableFabrique;
typedef struct {
  FnQuery QueryInterface;
  FnCompte AddRef;
  FnCompte Release;
  int32_t (*EstMotCle)(Objet*, const char*, uint8_t*);
} TableValidation;
typedef struct {
  FnQuery QueryInterface;
  FnCompte AddRef;
  FnCompte Release;
  int32_t (*Traduire)(Objet*, uint8_t, Texte*);
} TableTraduction;
struct Objet {
  /* Untyped because the right table depends on the interface that was asked for; the caller casts
     it to match. */
  const void* table;
};

static const Ident kClsidValidation = {
    0x6EEE9B9Du, 0xDB12u, 0x4556u, {0xAA, 0xD3, 0xF1, 0x27, 0x8E, 0xF4, 0xA4, 0x49}};
static const Ident kClsidTraduction = {
    0x2780ACD9u, 0x1CC9u, 0x4691u, {0xA8, 0xE7, 0x19, 0x1B, 0x2D, 0xA7, 0xDB, 0x41}};
static const Ident kIidValidation = {
    0xEE9424BBu, 0xCFBDu, 0x4371u, {0x8C, 0x30, 0x08, 0x75, 0x09, 0x2A, 0x3F, 0xD4}};
static const Ident kIidTraduction = {
    0x49E27F9Du, 0xE8C9u, 0x4235u, {0x82, 0xAC, 0x29, 0xB3, 0xD4, 0x1A, 0xA2, 0xC9}};
static const Ident kIidUnknown = {0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
static const Ident kIidClassFactory = {1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

/* sujet names what a check in a loop was looking at. */
#define VERIFIER(n, condition)                                                               \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      snprintf(message, taille, "check %d failed%s%s: %s", n, sujet[0] ? " on " : "", sujet, \
               #condition);                                                                  \
      resultat = n;                                                                          \
      goto fin;                                                                              \
    }                                                                                        \
  } while (0)

/* The caller owns the one reference that comes with the pointer. Any result other than 0 gives
   NULL. */
static Objet* Fabrique(int32_t (*obtenir)(const Ident*, const Ident*, void**), const Ident* clsid) {
  void* p = NULL;
  return obtenir(clsid, &kIidClassFactory, &p) == 0 ? (Objet*)p : NULL;
}

/* Returns 0 when each check passes, otherwise the number of the first that failed, with its text
   in message. The buffer needs room for at least one byte, since it is emptied before anything
   else. */
int EssaiClientC(const char* chemin, char* message, size_t taille) {
  int resultat = 0;
  Objet* fabrique = NULL;
  Objet* validation = NULL;
  Objet* traduction = NULL;
  /* RTLD_NOW resolves the module's functions at load, so an undefined one fails check 1 instead of
     a later call. */
  void* module = dlopen(chemin, RTLD_NOW | RTLD_LOCAL);
  int32_t (*obtenir)(const Ident*, const Ident*, void**) = NULL;
  int32_t (*peutDecharger)(void) = NULL;
  const char* sujet = "";
  char octet_vu[8];
  message[0] = '\0';
  VERIFIER(1, module != NULL);
  *(void**)&obtenir = dlsym(module, "DllGetClassObject");
  *(void**)&peutDecharger = dlsym(module, "DllCanUnloadNow");
  VERIFIER(2, obtenir != NULL && peutDecharger != NULL);
  /* 0 means the module may be unloaded, 1 that it is in use. This is the starting point that
     checks 27 and 37 must find again. */
  VERIFIER(3, peutDecharger() == 0);

  {
    const TableFabrique* t;
    void* p = NULL;
    fabrique = Fabrique(obtenir, &kClsidValidation);
    VERIFIER(10, fabrique != NULL);
    t = (const TableFabrique*)fabrique->table;
    VERIFIER(11, t->AddRef(fabrique) == 2u && t->Release(fabrique) == 1u);
    VERIFIER(12, t->CreateInstance(fabrique, NULL, &kIidValidation, &p) == 0 && p != NULL);
    validation = (Objet*)p;
    VERIFIER(13, t->LockServer(fabrique, 1) == 0 && peutDecharger() == 1);
    /* Without this unlock, check 27 would still find the module in use. */
    VERIFIER(14, t->LockServer(fabrique, 0) == 0);
    VERIFIER(15, t->Release(fabrique) == 0u);
    fabrique = NULL;
  }
  {
    const TableValidation* t = (const TableValidation*)validation->table;
    /* 7 is neither answer, so a call that reports success without writing its result is caught. */
    uint8_t trouve = 7;
    void* p = NULL;
    VERIFIER(20, t->EstMotCle(validation, "reinterpret_cast", &trouve) == 0 && trouve == 1);
    /* trouve still holds 1 from check 20, so the 0 must have been written by this call. */
    VERIFIER(21, t->EstMotCle(validation, "sizeof", &trouve) == 0 && trouve == 0);
    {
      size_t i;
      for (i = 0; i < kNombreMotsClesAttendus; ++i) {
        sujet = kMotsClesAttendus[i];
        /* Reset for each word, or the 1 left by the previous one would hide a call that wrote
           nothing. */
        trouve = 7;
        VERIFIER(28, t->EstMotCle(validation, sujet, &trouve) == 0 && trouve == 1);
      }
      sujet = "";
    }
    /* Success adds a reference to the same object, taking the count from 1 to 2; check 23 gives it
       back. */
    VERIFIER(22, t->QueryInterface(validation, &kIidUnknown, &p) == 0 && p == validation);
    VERIFIER(23, t->Release(validation) == 1u);
    /* p still points to the object from check 22, so finding NULL shows that the refusal cleared
       it. */
    VERIFIER(24, t->QueryInterface(validation, &kIidTraduction, &p) == (int32_t)0x80004002u &&
                     p == NULL);
    VERIFIER(25, peutDecharger() == 1);
    VERIFIER(26, t->Release(validation) == 0u);
    validation = NULL;
    VERIFIER(27, peutDecharger() == 0);
  }
  {
    const TableFabrique* t;
    const TableTraduction* tt;
    void* p = NULL;
    Texte texte;
    fabrique = Fabrique(obtenir, &kClsidTraduction);
    VERIFIER(30, fabrique != NULL);
    t = (const TableFabrique*)fabrique->table;
    VERIFIER(31, t->CreateInstance(fabrique, NULL, &kIidUnknown, &p) == 0 && p != NULL);
    traduction = (Objet*)p;
    VERIFIER(32, t->Release(fabrique) == 0u);
    fabrique = NULL;
    /* The object was requested through kIidUnknown but is used with the translation table, which
       works only if both interfaces share one pointer; check 35 compares them. */
    tt = (const TableTraduction*)traduction->table;
    /* The 0xAA fill reveals writes past the text: for byte 62, "&gt;" takes positions 0 to 3 and
       position 4 must still be 0xAA, so no terminating zero is allowed. */
    memset(&texte, 0xAA, sizeof texte);
    VERIFIER(33, tt->Traduire(traduction, 62, &texte) == 0 && texte.longueur == 4u &&
                     memcmp(texte.caracteres, "&gt;", 4) == 0 && texte.caracteres[4] == 0xAA);
    VERIFIER(34, tt->Traduire(traduction, 231, &texte) == 0 && texte.longueur == 8u &&
                     memcmp(texte.caracteres, "&ccedil;", 8) == 0 && texte.caracteres[8] == 0xAA);
    {
      int b;
      /* An int, because a uint8_t would wrap from 255 to 0 and never end the loop. */
      for (b = 0; b < 256; ++b) {
        const char* entite = EntiteAttenduePour((unsigned char)b);
        char seul[2] = {(char)b, '\0'};
        /* A listed entity comes first, then the byte itself below 128, then nothing: an unlisted
           byte from 128 up must give length 0 and leave the first character at 0xAA. */
        const char* attendu = entite != NULL ? entite : b < 128 ? seul : "";
        /* The 1 is not taken from strlen(seul), which would be 0 for byte 0, whose translation is
           one zero byte. */
        const size_t n = entite != NULL ? strlen(entite) : b < 128 ? 1 : 0;
        snprintf(octet_vu, sizeof octet_vu, "%d", b);
        sujet = octet_vu;
        memset(&texte, 0xAA, sizeof texte);
        VERIFIER(38, tt->Traduire(traduction, (uint8_t)b, &texte) == 0 && texte.longueur == n &&
                         memcmp(texte.caracteres, attendu, n) == 0 && texte.caracteres[n] == 0xAA);
      }
      sujet = "";
    }
    VERIFIER(35, tt->QueryInterface(traduction, &kIidTraduction, &p) == 0 && p == traduction);
    VERIFIER(36, tt->Release(traduction) == 1u && tt->Release(traduction) == 0u);
    traduction = NULL;
    VERIFIER(37, peutDecharger() == 0);
  }
  {
    /* An interface identifier serves as an unknown class. The made-up pointer 1 must survive: this
       refusal leaves the output alone, unlike the one in check 24. */
    void* p = (void*)1;
    VERIFIER(40, obtenir(&kIidValidation, &kIidClassFactory, &p) == (int32_t)0x80040111u &&
                     p == (void*)1);
  }

  dlclose(module);
  /* Cleared so that a failure of check 50 does not close the module a second time at fin. */
  module = NULL;
  /* Nothing may keep the module loaded once its last user let it go. */
  {
    /* RTLD_NOLOAD loads nothing and succeeds only if the module is still resident; it then adds a
       reference, hence the dlclose. */
    void* encore = dlopen(chemin, RTLD_NOW | RTLD_NOLOAD);
    if (encore != NULL) dlclose(encore);
    VERIFIER(50, encore == NULL);
  }

fin:
  if (module != NULL) dlclose(module);
  return resultat;
}
