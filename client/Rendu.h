// The body of a page with the options of the command line (OptionsRendu):
// cuts the pending text one piece at a time, with the lexer of C++ under
// --syntaxe and as the default highlighter does otherwise, renders each
// piece through the two components in the mark-up of its kind (the default
// page's colours, or the classes of --html5), puts the line numbers of
// --lignes before each line, and keeps a page of today free of what it
// cannot hold (AssainirHtml5).
//
// Under --syntaxe the pieces are the lexer's: white space is copied as it
// is, every other byte goes through Traduire, and every name outside
// comments, literals and directives is put to EstMotCle (as rendered, as
// the highlighter puts its words). No colour mark-up ever holds a line
// feed: a piece that spans lines is closed before each line feed and
// opened again after it (and after the line's number), so that every line
// stands alone.
//
// Owned by the processing thread, with the components it was given for its
// whole life (no references added or released); not thread-safe.
#ifndef CLIENT_RENDU_H_
#define CLIENT_RENDU_H_

#include <string>
#include <string_view>

#include "client/AnalyseLexicale.h"
#include "client/Balisage.h"
#include "client/Numerotation.h"
#include "client/OptionsRendu.h"
#include "client/TexteEnAttente.h"
#include "shared/contrat.h"

// Traducteur: ITraductionAsciiHtml or ITraductionUnicodeHtml.
template <class Traducteur>
class Rendu {
 public:
  // REQUIRES: validateur and traducteur outlive the object.
  Rendu(const OptionsRendu& options, IValidationMotsCles* validateur, Traducteur* traducteur);
  Rendu(const Rendu&) = delete;
  Rendu& operator=(const Rendu&) = delete;

  // Cuts the next piece off attente and returns its HTML. With fin,
  // attente holds all the text that is left, and a non-empty attente
  // always loses a piece; without it, a piece that the text to come decides
  // (AnalyseurCpp::Decouper) is left where it is, and the HTML is empty.
  // Throws std::bad_alloc when memory runs out.
  std::string Couper(TexteEnAttente& attente, bool fin);

 private:
  // Appends piece to html, between ouverture and the closing mark-up
  // (none when ouverture is empty), line by line; through the translator
  // when traduire, else copied as it is.
  void Ecrire(std::string_view piece, std::string_view ouverture, bool traduire, std::string& html);
  // Appends a name, in the keyword mark-up when the validator says so.
  void EcrireNom(std::string_view nom, std::string& html);
  // The HTML of the next piece of attente, before --html5's replacements.
  std::string Piece(TexteEnAttente& attente, bool fin);

  const OptionsRendu options;
  const Balisage& balisage;
  IValidationMotsCles* const validateur;  // not owned
  Traducteur* const traducteur;           // not owned
  AnalyseurCpp analyseur;
  Numerotation numeros;
  // Under --html5: how many bytes at the front of the pending text are
  // known to render as nothing AssainirHtml5 changes, so that it looks only
  // at the pieces that hold another (most texts have none).
  size_t sain = 0;
};

extern template class Rendu<ITraductionAsciiHtml>;
extern template class Rendu<ITraductionUnicodeHtml>;

#endif  // CLIENT_RENDU_H_
