/*
 * Keeps two independent atomic counts, both zero at load, and reports whether the two read zero
 * when the module asks.
 */
#include "Compteurs.h"

#include <stdatomic.h>

static atomic_long objets;
static atomic_long verrous;

void CompteurObjetsPlus(void) { atomic_fetch_add(&objets, 1); }
void CompteurObjetsMoins(void) { atomic_fetch_sub(&objets, 1); }
void CompteurVerrousPlus(void) { atomic_fetch_add(&verrous, 1); }
void CompteurVerrousMoins(void) { atomic_fetch_sub(&verrous, 1); }

int CompteursNuls(void) { return atomic_load(&objets) == 0 && atomic_load(&verrous) == 0; }
