// The converter's entry point, apart from main(): checks the command line
// and the two paths, builds the buffers and records, runs the three pipeline
// threads, reports the first failure, and puts the page in place only when
// nothing failed.
#ifndef CLIENT_PROGRAMME_H_
#define CLIENT_PROGRAMME_H_

#include <signal.h>

#include <ostream>
#include <string>

#include "client/OptionsRendu.h"
#include "client/ParametresFil.h"
#include "client/ParametresTraitement.h"
#include "client/ServicesFils.h"

// What the command line asks: "quelvar [--utf8] [--lignes] [--syntaxe]
// [--html5] SOURCE PAGE".
struct LigneCommande {
  bool utf8 = false;   // the source is rendered as UTF-8
  OptionsRendu rendu;  // the other options; its width is not set here
  std::string source;
  std::string page;
};

// With "--arbre" among the arguments, the tree mode instead
// (client/Arbre.h), with its own command line.
//
// Fills *ligne and returns true when argv is "PROGRAM [OPTION...] SOURCE
// PAGE", the options --utf8, --lignes, --syntaxe and --html5 in any order,
// each at most once; false for any other option (an argument that begins
// with "--"), an option after a path or given twice, a null argument, or
// another count of paths. REQUIRES: argv holds argc pointers.
bool LireLigneCommande(int argc, char** argv, LigneCommande* ligne);

// What LireOptionPage made of an argument.
enum class OptionPage {
  Aucune,   // it is none of the page options
  Lue,      // it is one, now set in *ligne
  Repetee,  // it is one that *ligne already held: given twice
};

// Whether argument is one of the page options (--utf8, --lignes, --syntaxe,
// --html5); if so, sets it in *ligne. The one-file and the tree's command
// lines read their page options with it.
OptionPage LireOptionPage(const char* argument, LigneCommande* ligne);

// Sets up the records of one conversion as ligne's page options ask: what
// the reader watches for, how the processing thread renders (the numbers'
// width counted on lecture->ouvert, the source as the reader will read it:
// set it first) and which page the writer writes around the body.
void AppliquerOptions(const LigneCommande& ligne, ParametresFil* lecture, ParametresFil* ecriture,
                      ParametresTraitement* traitement);

// What ExecuterQuelvar returns when the page is a pipe whose reader went
// away: the shell's status of a process that SIGPIPE ended, which main()
// turns into that very end.
constexpr int kPageSansLecteur = 128 + SIGPIPE;

// Converts SOURCE into the page PAGE, as UTF-8 with --utf8, else as
// Windows-1252, with the other options' numbers, lexer and page of today.
// Returns 0 when the page was fully written (and, for a regular file,
// renamed into place), with a "quelvar: " line on erreurs for each thing
// the user should know: a source that holds a well-formed multi-byte UTF-8
// sequence in the default mode, a text that a byte 0x1A ended while the
// file went on (the byte's offset); -1 after the usage text (a command line
// LireLigneCommande refuses); 1 after one "quelvar: " line on erreurs
// naming the file or component and the reason, with a page that is a
// regular file left as it was; kPageSansLecteur, with nothing on erreurs,
// when a write of the page failed with EPIPE. The first failure of any
// thread ends the run: the others stop, a reader waiting for a pipe's bytes
// too. Never returns while a thread it started may still run.
// REQUIRES: argv holds argc strings; fils outlives the call.
int ExecuterQuelvar(int argc, char** argv, ServicesFils& fils, std::ostream& erreurs);

#endif  // CLIENT_PROGRAMME_H_
