/* The module's two counts that DllCanUnloadNow reads: the objects alive
 * (translators and class factories) and the locks taken through
 * IClassFactory::LockServer. Module-wide, atomic: safe from any thread. */
#ifndef ECRITURES_COMPTEURS_H_
#define ECRITURES_COMPTEURS_H_

void CompteurObjetsPlus(void);
void CompteurObjetsMoins(void);
void CompteurVerrousPlus(void);
/* REQUIRES: a lock taken by CompteurVerrousPlus is still held. */
void CompteurVerrousMoins(void);
/* Nonzero when no object lives and no lock is held. */
int CompteursNuls(void);

#endif /* ECRITURES_COMPTEURS_H_ */
