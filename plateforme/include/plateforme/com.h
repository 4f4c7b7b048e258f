// Component runtime: apartments, creation of in-process objects by class
// identifier through the registry, the allocator, identifier texts, and the
// two interfaces every in-process server speaks, IUnknown and IClassFactory.
//
// Interfaces are classes of pure virtual methods with no destructor slot, so
// their table of methods is laid out in declaration order: slot 0 is
// QueryInterface, 1 AddRef, 2 Release, then the interface's own methods. A C
// client sees the same table through the lpVtbl structures below.
#ifndef PLATEFORME_COM_H_
#define PLATEFORME_COM_H_

#include "plateforme/erreurs.h"
#include "plateforme/types.h"

#define COINIT_MULTITHREADED 0x0u
#define COINIT_APARTMENTTHREADED 0x2u
#define COINIT_DISABLE_OLE1DDE 0x4u
#define COINIT_SPEED_OVER_MEMORY 0x8u

#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_INPROC_HANDLER 0x2u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)

#ifdef __cplusplus

struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct IClassFactory : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* pUnkOuter, REFIID riid,
                                                   void** ppvObject) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};

#else  // C view of the same objects.

typedef struct IUnknown IUnknown;
typedef struct IUnknownVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IUnknown* This, REFIID riid, void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(IUnknown* This);
  ULONG(STDMETHODCALLTYPE* Release)(IUnknown* This);
} IUnknownVtbl;
struct IUnknown {
  const IUnknownVtbl* lpVtbl;
};

typedef struct IClassFactory IClassFactory;
// clang-format 14 would break the long members below before their parameter
// list; they keep the layout of the short ones.
// clang-format off
typedef struct IClassFactoryVtbl {
  HRESULT(STDMETHODCALLTYPE* QueryInterface)(IClassFactory* This, REFIID riid, void** ppvObject);
  ULONG(STDMETHODCALLTYPE* AddRef)(IClassFactory* This);
  ULONG(STDMETHODCALLTYPE* Release)(IClassFactory* This);
  HRESULT(STDMETHODCALLTYPE* CreateInstance)
  (IClassFactory* This, IUnknown* pUnkOuter, REFIID riid, void** ppvObject);
  HRESULT(STDMETHODCALLTYPE* LockServer)(IClassFactory* This, BOOL fLock);
} IClassFactoryVtbl;
// clang-format on
struct IClassFactory {
  const IClassFactoryVtbl* lpVtbl;
};

#endif

typedef IUnknown* LPUNKNOWN;

// What an in-process server exports for the runtime.
typedef HRESULT(STDMETHODCALLTYPE* LPFNGETCLASSOBJECT)(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
typedef HRESULT(STDMETHODCALLTYPE* LPFNCANUNLOADNOW)(void);
typedef HRESULT(STDMETHODCALLTYPE* LPFNREGISTRATION)(void);

PLATEFORME_DEBUT_C

// {00000000-0000-0000-C000-000000000046}
PLATEFORME_API extern const IID IID_IUnknown;
// {00000001-0000-0000-C000-000000000046}
PLATEFORME_API extern const IID IID_IClassFactory;
PLATEFORME_API extern const GUID GUID_NULL;

// Apartments. Each successful call (S_OK or S_FALSE) owes one CoUninitialize
// on the same thread.
PLATEFORME_API HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
PLATEFORME_API HRESULT WINAPI CoInitialize(LPVOID pvReserved);
PLATEFORME_API void WINAPI CoUninitialize(void);

// Object creation through HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32,
// whose default value must be the server's absolute path; only in-process
// servers exist. *ppv is NULL on failure. Results besides the server's own:
// E_POINTER (ppv NULL), CO_E_NOTINITIALIZED (thread not in COM),
// REGDB_E_CLASSNOTREG (no registration, no absolute path, or a context
// without CLSCTX_INPROC_SERVER), REGDB_E_READREGDB (registry damaged or not
// a registry), HRESULT_FROM_WIN32 of the registry's code for a registry out
// of reach (ERROR_BUSY when another process holds it,
// ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED...), CO_E_DLLNOTFOUND (no
// such file), E_ACCESSDENIED (file not readable),
// HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES) (no file descriptor left to
// load it), CO_E_ERRORINDLL (not loadable, or no DllGetClassObject).
PLATEFORME_API HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext,
                                               LPVOID pvReserved, REFIID riid, LPVOID* ppv);
PLATEFORME_API HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter,
                                               DWORD dwClsContext, REFIID riid, LPVOID* ppv);
// Unloads every server whose DllCanUnloadNow answers S_OK, at once (no
// delay, whatever the apartment); the last CoUninitialize of the process
// does the same.
PLATEFORME_API void WINAPI CoFreeUnusedLibraries(void);

// Allocator for memory that crosses between components.
PLATEFORME_API LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
PLATEFORME_API void WINAPI CoTaskMemFree(LPVOID pv);

// Identifier texts: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
PLATEFORME_API HRESULT WINAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
PLATEFORME_API int WINAPI StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
PLATEFORME_API HRESULT WINAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
PLATEFORME_API BOOL WINAPI IsEqualGUID(REFGUID rguid1, REFGUID rguid2);

PLATEFORME_FIN_C

#ifdef __cplusplus
inline bool operator==(const GUID& a, const GUID& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         __builtin_memcmp(a.Data4, b.Data4, 8) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }
#endif

#endif  // PLATEFORME_COM_H_
