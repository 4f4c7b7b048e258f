// The texts of the failures that the pipeline threads and the entry point
// report, so that every message names its file or component the same way.
#ifndef CLIENT_ECHECS_H_
#define CLIENT_ECHECS_H_

#include <string>

// "'chemin'", the way every message quotes a path: its control characters
// written out as plateforme::TexteAffichable writes them (\n, \r, \t, \xHH,
// and the C1 controls of UTF-8 as \xc2\xHH), so that a file name can neither
// break the message's one line nor drive the terminal.
std::string Cite(const std::string& chemin);

// The system's reason for errno value erreur.
std::string Raison(int erreur);

// Sets echec to modele (a message already translated) with its one "%s" (or
// "%1$s") replaced by Cite(chemin), without a temporary string, so that it
// allocates nothing when echec has the capacity (the records reserve it: the
// escapes make chemin at most 4 times longer), as a handler of exhausted
// memory needs.
void Noter(std::string& echec, const char* modele, const std::string& chemin);

// Why a kernel call failed, from its system error code: for the code the
// kernel gives when the system would not create a thread or a mutex, what
// runs out (the user's limit of processes and threads, or memory), else
// "system error N".
std::string RaisonNoyau(unsigned long code);

// The HRESULT as "0x" and eight upper-case hexadecimal digits.
std::string Hexadecimal(long resultat);

#endif  // CLIENT_ECHECS_H_
