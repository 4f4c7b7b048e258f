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

// The Windows widths, in C and C++ alike (64-bit Linux keeps them, not the
// C long's), checked where every client compiles them.
#ifdef __cplusplus
#define PLATEFORME_VERIFIER static_assert
#else
#define PLATEFORME_VERIFIER _Static_assert
#endif
PLATEFORME_VERIFIER(sizeof(BYTE) == 1 && sizeof(WORD) == 2, "BYTE and WORD are 8 and 16 bits");
PLATEFORME_VERIFIER(sizeof(DWORD) == 4 && sizeof(LONG) == 4 && sizeof(HRESULT) == 4 &&
                        sizeof(BOOL) == 4,
                    "DWORD, LONG, HRESULT and BOOL are 32 bits");
PLATEFORME_VERIFIER(sizeof(OLECHAR) == 2, "OLECHAR is 16 bits");
PLATEFORME_VERIFIER(sizeof(HANDLE) == sizeof(void*), "HANDLE is a pointer");
PLATEFORME_VERIFIER(sizeof(GUID) == 16 && offsetof(GUID, Data4) == 8,
                    "GUID is the 16-byte Windows layout");
#undef PLATEFORME_VERIFIER

#endif  // PLATEFORME_TYPES_H_
