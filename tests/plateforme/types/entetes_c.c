/* The public headers compile as C, for foreign clients. */
#include "plateforme/plateforme.h"
#include "shared/contrat.h"

int quelvar_entetes_c_taille_texte(void) { return (int)sizeof(TexteHtml); }
