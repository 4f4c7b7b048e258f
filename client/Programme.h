// The converter's entry point, apart from main(): checks the command line
// and the two paths, builds the buffers and records, runs the three pipeline
// threads, reports the first failure, and puts the page in place only when
// nothing failed.
#ifndef CLIENT_PROGRAMME_H_
#define CLIENT_PROGRAMME_H_

#include <ostream>
#include <string>

#include "client/ParametresFil.h"
#include "client/ParametresTraitement.h"
#include "client/ServicesFils.h"

// What the command line asks: "quelvar [--utf8] SOURCE PAGE".
struct LigneCommande {
  bool utf8 = false;  // the source is rendered as UTF-8
  std::string source;
  std::string page;
};

// With "--arbre" among the arguments, the tree mode instead
// (client/Arbre.h), with its own command line.
//
// Fills *ligne and returns true when argv is "PROGRAM SOURCE PAGE" or
// "PROGRAM --utf8 SOURCE PAGE"; false for any other option (an argument
// that begins with "--"), a null argument, or another count of paths.
// REQUIRES: argv holds argc pointers.
bool LireLigneCommande(int argc, char** argv, LigneCommande* ligne);

// Whether argument is one of the page options ("--utf8"); if so, sets it in
// *ligne. The tree's command line takes the same options.
bool LireOptionPage(const char* argument, LigneCommande* ligne);

// Sets up the pipeline's records as ligne's page options ask: what the
// reader watches for and how the processing thread renders.
void AppliquerOptions(const LigneCommande& ligne, ParametresFil* lecture,
                      ParametresTraitement* traitement);

// Starts the three threads of one conversion (through fils) on the records,
// and waits for those that ran. Returns an empty string, or why the threads
// could not all be started; in that case those that were resumed are told
// to stop at once or find the flags they wait on set, and have ended too.
// Ends the process, after a message on erreurs, if the threads cannot be
// waited for. REQUIRES: every record and buffer outlives the call.
std::string ExecuterPipeline(ServicesFils& fils, ParametresFil& lecture, ParametresFil& ecriture,
                             ParametresTraitement& traitement, std::ostream& erreurs);

// Converts SOURCE into the page PAGE, as UTF-8 with --utf8, else as
// Windows-1252 (then with one "quelvar: " line on erreurs when the source
// holds a well-formed multi-byte UTF-8 sequence). Returns 0 when the page
// was fully written (and, for a regular file, renamed into place); -1 after
// the usage text (a command line LireLigneCommande refuses); 1 after one "quelvar: " line on
// erreurs naming the file or component and the reason, with a page that is a regular file left as
// it was. Never returns while a thread it started may still run. REQUIRES: argv holds argc strings;
// fils outlives the call.
int ExecuterQuelvar(int argc, char** argv, ServicesFils& fils, std::ostream& erreurs);

#endif  // CLIENT_PROGRAMME_H_
