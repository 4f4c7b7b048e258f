/* The public headers compile as C, for foreign clients, their checks of the
   widths and of TexteHtml's layout (_Static_assert) with them. */
#include "plateforme/plateforme.h"
#include "shared/contrat.h"

/* Something to compile besides the headers. */
int quelvar_entetes_c_compilees(void) { return (int)sizeof(TexteHtml); }
