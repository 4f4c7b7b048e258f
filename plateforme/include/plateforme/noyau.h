// Kernel services: threads, mutexes, events, waits, the processor yield and
// loaded modules. Threads, mutexes and events are handles closed with
// CloseHandle; modules are HMODULEs given back with FreeLibrary.
//
// Every call is safe from any thread. A failed call returns the documented
// failure value and sets the calling thread's last error.
#ifndef PLATEFORME_NOYAU_H_
#define PLATEFORME_NOYAU_H_

#include "plateforme/erreurs.h"
#include "plateforme/types.h"

#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64
#define CREATE_SUSPENDED 0x00000004u
#define MAX_PATH 260

#define GET_MODULE_HANDLE_EX_FLAG_PIN 0x00000001u
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

PLATEFORME_DEBUT_C

// Threads. The thread object is signalled when the routine has returned;
// what it returns is not kept.
PLATEFORME_API HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes,
                                          SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                                          LPVOID lpParameter, DWORD dwCreationFlags,
                                          LPDWORD lpThreadId);
PLATEFORME_API DWORD WINAPI ResumeThread(HANDLE hThread);
// This layer's own addition, for a process that runs several pipelines.
// The threads of CreateThread share one processor, so that the data they
// hand each other stays in its cache: by default the process's common one
// (that of the first thread to create one). PlacerFilsEnsemble moves the
// nCount threads to one processor of their own, the one of the process's
// on which the fewest threads of CreateThread are placed, so that
// different sets run side by side; a set placed again may move, a thread
// that has ended is left alone, and the threads of a set that has ended
// count nowhere. TRUE too where nothing is placed (PLATEFORME_SANS=
// placement, a process that may run on one processor, a system that
// refuses). FALSE with ERROR_INVALID_PARAMETER (nCount 0 or over
// MAXIMUM_WAIT_OBJECTS, no array) or ERROR_INVALID_HANDLE (a handle that
// names no thread), placing nothing.
PLATEFORME_API BOOL WINAPI PlacerFilsEnsemble(const HANDLE* lpHandles, DWORD nCount);

// Waits on threads, mutexes and events.
PLATEFORME_API DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
PLATEFORME_API DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles,
                                                   BOOL bWaitAll, DWORD dwMilliseconds);
PLATEFORME_API BOOL WINAPI CloseHandle(HANDLE hObject);

// Sleep(0) lets another ready thread run: on most calls it returns at once,
// without a system call, and it gives the processor away when the thread's
// recent calls came as fast as empty polls, and at least once in 4096 calls
// (plateforme/src/noyau/cession.h). Unlike the platform's, it may also
// sleep: a thread whose last 512 calls were empty polls with no mutex taken
// sleeps at each further window of them, up to a millisecond, so that a
// wait costs a few percent of a processor. A nonzero time sleeps that many
// milliseconds; INFINITE, for good. Sleep leaves the last error as it was.
PLATEFORME_API void WINAPI Sleep(DWORD dwMilliseconds);

// Mutexes and events have no names: lpName null or empty, anything else
// fails with ERROR_NOT_SUPPORTED.
//
// Mutexes: one owner at a time, recursive for the owner, abandoned when the
// owner ends without releasing.
PLATEFORME_API HANDLE WINAPI CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes,
                                          BOOL bInitialOwner, LPCSTR lpName);
PLATEFORME_API BOOL WINAPI ReleaseMutex(HANDLE hMutex);

// Events, with automatic reset (the wait it satisfies resets it) or manual
// reset (it stays signalled for good).
PLATEFORME_API HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes,
                                          BOOL bManualReset, BOOL bInitialState, LPCSTR lpName);
PLATEFORME_API BOOL WINAPI SetEvent(HANDLE hEvent);

// Loaded modules (shared objects). An HMODULE is a handle of the layer's own
// table, not an address: an unknown or stale one fails with
// ERROR_INVALID_HANDLE (ERROR_MOD_NOT_FOUND for the look-ups).
//
// LoadLibraryA: a name with a slash loads exactly that file (a relative path
// is taken from the current directory). A bare name is first matched against
// the modules already loaded, as GetModuleHandleA does, then looked for in
// the executable's own directory only. One reference more per call. NULL on
// failure: ERROR_MOD_NOT_FOUND (no such file, or a dependency missing),
// ERROR_BAD_FORMAT (not a loadable module), ERROR_ACCESS_DENIED,
// ERROR_PROC_NOT_FOUND (a symbol it imports is missing), ERROR_NOT_ENOUGH_MEMORY
// (no memory or address space left to map it).
PLATEFORME_API HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// The address of an export defined by the module itself, by exact name;
// NULL with ERROR_PROC_NOT_FOUND (ordinals are never found).
PLATEFORME_API void* WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Gives back one reference; the last one unloads the module and makes the
// handle invalid. Modules the layer did not load, and pinned ones, stay.
PLATEFORME_API BOOL WINAPI FreeLibrary(HMODULE hLibModule);
// NULL: the executable. Otherwise a loaded module whose file name matches
// without regard to case; a name without extension gets ".dll", and a name
// ending in ".dll" also matches the same name ending in ".so". With a slash,
// the whole absolute path is matched. No reference is taken.
PLATEFORME_API HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName);
// As GetModuleHandleA, or with GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS the
// module holding the address lpModuleName. Takes a reference unless
// UNCHANGED_REFCOUNT; PIN keeps the module for the life of the process.
// *phModule is NULL on failure (ERROR_INVALID_PARAMETER, ERROR_MOD_NOT_FOUND).
PLATEFORME_API BOOL WINAPI GetModuleHandleExA(DWORD dwFlags, LPCSTR lpModuleName,
                                              HMODULE* phModule);
// The module's absolute path (NULL: the executable's), its length returned.
// A buffer too small gets the path cut to nSize - 1 bytes and a terminator;
// the result is then nSize and the last error ERROR_INSUFFICIENT_BUFFER.
// 0 on failure.
PLATEFORME_API DWORD WINAPI GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize);
// This layer's own addition: the loader's explanation of the calling
// thread's last failed LoadLibraryA, for tools to print, copied as
// GetModuleFileNameA copies a path. 0 when no load has failed.
PLATEFORME_API DWORD WINAPI RaisonDernierChargementA(LPSTR lpBuffer, DWORD nSize);

PLATEFORME_FIN_C

#endif  // PLATEFORME_NOYAU_H_
