/* The registry entries through which the component runtime finds each class
 * of the server (Classes.h) from its class identifier or its ProgID,
 * written and removed under HKEY_CLASSES_ROOT as Oustrane writes each of
 * its own, nine keys per class:
 *   CLSID\{clsid}                           friendly name
 *   CLSID\{clsid}\InprocServer32            the server's absolute path
 *   CLSID\{clsid}\ProgID                    ProgID
 *   CLSID\{clsid}\VersionIndependentProgID  version-independent ProgID
 *   <version-independent ProgID>            friendly name
 *   <version-independent ProgID>\CLSID      {clsid}
 *   <version-independent ProgID>\CurVer     ProgID
 *   <ProgID>                                friendly name
 *   <ProgID>\CLSID                          {clsid}
 * Runs on the caller's thread and takes no lock. */
#ifndef ECRITURES_ENREGISTREMENT_H_
#define ECRITURES_ENREGISTREMENT_H_

#include "plateforme/types.h"

/* Writes the nine keys of each class, in the order above and the table's.
 * The first that cannot be created or given its value ends the sequence,
 * the earlier ones left written: E_FAIL (E_OUTOFMEMORY when memory ran
 * out), else S_OK. */
HRESULT EnregistrerClasses(void);

/* For each class in the table's order, deletes CLSID\{clsid}, then the
 * version-independent ProgID, then the ProgID, each with everything below
 * it. The first that is missing or cannot be deleted stops the sequence,
 * the later ones left in place: E_FAIL, else S_OK. */
HRESULT DesenregistrerClasses(void);

#endif /* ECRITURES_ENREGISTREMENT_H_ */
