// Basic types of the platform layer, with the widths the components were
// written against: 32-bit DWORD/LONG/HRESULT even where C's long is 64 bits,
// pointer-sized handles, 16-bit wide characters and the 16-byte GUID.
//
// The header is valid C and C++, so that foreign (C) clients can be built
// against the same definitions as the C++ code.
#ifndef PLATEFORME_TYPES_H_
#define PLATEFORME_TYPES_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PLATEFORME_EXTERN_C extern "C"
#define PLATEFORME_DEBUT_C extern "C" {
#define PLATEFORME_FIN_C }
#else
#include <uchar.h>
#define PLATEFORME_EXTERN_C
#define PLATEFORME_DEBUT_C
#define PLATEFORME_FIN_C
#endif

// Marks what libplateforme.so exports; everything else stays hidden.
#define PLATEFORME_API __attribute__((visibility("default")))

// Calling-convention markers kept so that signatures read as they were
// written; on this platform both mean the native convention.
#define WINAPI
#define STDMETHODCALLTYPE
#define STDAPI PLATEFORME_EXTERN_C HRESULT

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef uint32_t REGSAM;
typedef int32_t LONG;
typedef int32_t HRESULT;
typedef int32_t BOOL;
typedef size_t SIZE_T;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;

typedef char16_t OLECHAR;
typedef char16_t WCHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;

typedef void* HANDLE;
typedef struct HKEY__* HKEY;
typedef struct HINSTANCE__* HMODULE;
typedef HMODULE HINSTANCE;
typedef HKEY* PHKEY;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;
typedef GUID IID;
typedef GUID CLSID;
typedef CLSID* LPCLSID;

#ifdef __cplusplus
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
#else
typedef const GUID* REFGUID;
typedef const IID* REFIID;
typedef const CLSID* REFCLSID;
#endif

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME;

#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

#ifdef __cplusplus
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(HRESULT) == 4, "widths");
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
static_assert(sizeof(OLECHAR) == 2, "OLECHAR is 16 bits");
#else
_Static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(HRESULT) == 4, "widths");
_Static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
#endif

#endif  // PLATEFORME_TYPES_H_
