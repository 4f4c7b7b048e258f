/* A client written in C that reaches the server only through its exported
 * entry points and plain tables of function pointers. */
#ifndef TESTS_SERVER_CONTRAT_C_CLIENT_C_H_
#define TESTS_SERVER_CONTRAT_C_CLIENT_C_H_

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the module at chemin and runs every check; 0 when all held, else
 * the number of the first check that failed, described in message. */
int EssaiClientC(const char* chemin, char* message, size_t taille);

#ifdef __cplusplus
}
#endif

#endif /* TESTS_SERVER_CONTRAT_C_CLIENT_C_H_ */
