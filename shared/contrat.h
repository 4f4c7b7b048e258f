// The contract between the converter and the component server: the class and
// interface identifiers, the two interfaces with their slot order, the record
// that the translator fills, and (through plateforme/erreurs.h) the result
// codes. Both deliverables compile against this one header and nothing else
// of each other.
//
// The header is valid C and C++: a C client sees the same method tables
// through the lpVtbl structures.
#ifndef SHARED_CONTRAT_H_
#define SHARED_CONTRAT_H_

#include <stddef.h>

#include "plateforme/com.h"
#include "plateforme/erreurs.h"
#include "plateforme/types.h"

// {6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}
static const CLSID CLSID_ValidationMotsCles = {
    0x6EEE9B9Du, 0xDB12u, 0x4556u, {0xAAu, 0xD3u, 0xF1u, 0x27u, 0x8Eu, 0xF4u, 0xA4u, 0x49u}};
// {2780ACD9-1CC9-4691-A8E7-191B2DA7DB41}
static const CLSID CLSID_TraductionAsciiHtml = {
    0x2780ACD9u, 0x1CC9u, 0x4691u, {0xA8u, 0xE7u, 0x19u, 0x1Bu, 0x2Du, 0xA7u, 0xDBu, 0x41u}};
// {EE9424BB-CFBD-4371-8C30-0875092A3FD4}
static const IID IID_IValidationMotsCles = {
    0xEE9424BBu, 0xCFBDu, 0x4371u, {0x8Cu, 0x30u, 0x08u, 0x75u, 0x09u, 0x2Au, 0x3Fu, 0xD4u}};
// {49E27F9D-E8C9-4235-82AC-29B3D41AA2C9}
static const IID IID_ITraductionAsciiHtml = {
    0x49E27F9Du, 0xE8C9u, 0x4235u, {0x82u, 0xACu, 0x29u, 0xB3u, 0xD4u, 0x1Au, 0xA2u, 0xC9u}};

// The character translator of code points, offered by a component server of
// its own (not Oustrane).
// {9132D136-297A-48CE-B71C-85B7E713190D}
static const CLSID CLSID_TraductionUnicodeHtml = {
    0x9132D136u, 0x297Au, 0x48CEu, {0xB7u, 0x1Cu, 0x85u, 0xB7u, 0xE7u, 0x13u, 0x19u, 0x0Du}};
// {DD649C33-111F-4AC8-B0A4-C497F0D6F286}
static const IID IID_ITraductionUnicodeHtml = {
    0xDD649C33u, 0x111Fu, 0x4AC8u, {0xB0u, 0xA4u, 0xC4u, 0x97u, 0xF0u, 0xD6u, 0xF2u, 0x86u}};

// The keyword validator of C++23, offered by the same server as the
// translator of characters: an IValidationMotsCles (the same interface as
// Oustrane's validator) that knows the keywords of C++23, its alternative
// tokens and the identifiers final and override.
// {245FC7B0-0A9F-4394-A171-66F59619D1EA}
static const CLSID CLSID_ValidationMotsClesCpp23 = {
    0x245FC7B0u, 0x0A9Fu, 0x4394u, {0xA1u, 0x71u, 0x66u, 0xF5u, 0x96u, 0x19u, 0xD1u, 0xEAu}};

// The HTML text of one byte or one character, filled by Traduire. Only the first longueur bytes
// of caracteres are meaningful; no terminating NUL is written and the bytes
// after them keep what the caller left there.
typedef struct TexteHtml {
  BYTE caracteres[64];
  DWORD longueur;
} TexteHtml;

#ifdef __cplusplus
static_assert(sizeof(TexteHtml) == 68, "TexteHtml is 68 bytes");
static_assert(offsetof(TexteHtml, longueur) == 64, "longueur follows the 64 text bytes");
#else
_Static_assert(sizeof(TexteHtml) == 68, "TexteHtml is 68 bytes");
_Static_assert(offsetof(TexteHtml, longueur) == 64, "longueur follows the 64 text bytes");
#endif

#ifdef __cplusplus

// Keyword validator. Slot 3: EstMotCle sets *trouve to 1 when the NUL-ended
// word is a keyword, else 0; always S_OK.
struct IValidationMotsCles : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE EstMotCle(const char* mot, BYTE* trouve) = 0;
};

// Character translator. Slot 3: Traduire copies the HTML text of octet into
// *texte; S_OK, or E_INVALIDARG (record untouched) for a text over 64 bytes.
struct ITraductionAsciiHtml : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Traduire(BYTE octet, TexteHtml* texte) = 0;
};

// Translator of characters. Slot 3: Traduire copies the HTML text of the
// Unicode code point `point` into *texte, always pure ASCII: below U+0080 the
// text ITraductionAsciiHtml gives that byte; from U+0080 the named entity
// that ITraductionAsciiHtml gives the character's Windows-1252 byte where it
// gives one, else a decimal numeric reference ("&#8364;"). S_OK, or
// E_INVALIDARG (record untouched) for a point above U+10FFFF or a surrogate
// (U+D800 to U+DFFF), or for a null record.
struct ITraductionUnicodeHtml : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Traduire(DWORD point, TexteHtml* texte) = 0;
};

#else  // C view of the same objects.

typedef struct IValidationMotsCles IValidationMotsCles;
// clang-format 14 would break the long members below before their parameter
// list; they keep the layout of the short ones.
// clang-format off
typedef struct IValidationMotsClesVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IValidationMotsCles* This, REFIID riid,
                                             void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(IValidationMotsCles* This);
  ULONG(STDMETHODCALLTYPE* Release)(IValidationMotsCles* This);
  HRESULT(STDMETHODCALLTYPE* EstMotCle)(IValidationMotsCles* This, const char* mot, BYTE* trouve);
} IValidationMotsClesVtbl;
struct IValidationMotsCles {
  const IValidationMotsClesVtbl* lpVtbl;
};

typedef struct ITraductionAsciiHtml ITraductionAsciiHtml;
typedef struct ITraductionAsciiHtmlVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITraductionAsciiHtml* This, REFIID riid,
                                             void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(ITraductionAsciiHtml* This);
  ULONG(STDMETHODCALLTYPE* Release)(ITraductionAsciiHtml* This);
  HRESULT(STDMETHODCALLTYPE* Traduire)(ITraductionAsciiHtml* This, BYTE octet, TexteHtml* texte);
} ITraductionAsciiHtmlVtbl;
// clang-format on
struct ITraductionAsciiHtml {
  const ITraductionAsciiHtmlVtbl* lpVtbl;
};

typedef struct ITraductionUnicodeHtml ITraductionUnicodeHtml;
// clang-format off
typedef struct ITraductionUnicodeHtmlVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITraductionUnicodeHtml* This, REFIID riid,
                                             void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(ITraductionUnicodeHtml* This);
  ULONG(STDMETHODCALLTYPE* Release)(ITraductionUnicodeHtml* This);
  HRESULT(STDMETHODCALLTYPE* Traduire)(ITraductionUnicodeHtml* This, DWORD point, TexteHtml* texte);
} ITraductionUnicodeHtmlVtbl;
// clang-format on
struct ITraductionUnicodeHtml {
  const ITraductionUnicodeHtmlVtbl* lpVtbl;
};

#endif

#endif  // SHARED_CONTRAT_H_
