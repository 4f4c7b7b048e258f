// The lexer of quelvar --syntaxe: cuts C++ source text into pieces, each of
// one kind, remembering between calls what the text before them opened (a
// block comment, a raw string, a directive), so that the kinds are those a
// compiler sees after it has joined the line splices.
//
// The kinds, and where each piece ends:
//  - Commentaire: "//" to the end of the line, a line splice (a backslash,
//    blanks, a line feed) continuing it; "/*" to the first "*/", not nested,
//    or to the end of the text. Splices count where they join the two
//    characters that open or close a comment.
//  - Litteral: a string or character literal with its prefix (L, u, U, u8)
//    and its escapes, ended by its closing quote or, unterminated, before the
//    line feed; a raw string R"delim(...)delim" with its prefix, across
//    lines, unterminated to the end of the text; with a user-defined suffix
//    after the closing quote. And the header name of an #include,
//    #include_next or #import, <...> or "...", on its line: one piece, with
//    Jeton::entete set.
//  - Nombre: a preprocessing number: a digit, or a '.' and a digit, then
//    letters, digits, '_', '.', a digit separator (a quote before a letter or
//    a digit) and an exponent's sign after e, E, p or P (0x1p-3, 1'000'000,
//    1.5e+3f, 0xe+1).
//  - Directive: from a '#' (or "%:") that begins a logical line, only
//    blanks and comments before it, to the end of the line and its
//    continuations: blanks, names, punctuation; the comments, literals and
//    numbers inside keep their own kinds, and a directive goes on after a
//    comment or raw string that spans lines, as it does for a compiler.
//  - Identificateur: a name (letters, digits, '_', bytes from 0x80) outside
//    directives; the caller asks the keyword validator about it.
//  - Blanc: white space outside comments, literals and directives, line
//    feeds included.
//  - Autre: everything else, a run of punctuation or control bytes at a time,
//    and a line splice between pieces.
// A splice inside a name, a number or an operator is not joined: the piece
// ends at the backslash. C is lexed as C++.
//
// A piece holds a line feed only where it is white space, the end of a
// splice, or inside a comment or a raw string that spans lines; the caller
// keeps the line feeds out of its colour mark-up.
//
// Owned by the caller (the processing thread); not thread-safe. Holds no
// pointer into the text between calls.
#ifndef CLIENT_ANALYSE_LEXICALE_H_
#define CLIENT_ANALYSE_LEXICALE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class Nature : uint8_t {
  Blanc,
  Autre,
  Identificateur,
  Commentaire,
  Litteral,
  Nombre,
  Directive,
};
constexpr int kNombreNatures = 7;

// One piece: its kind and its length from the front of the text.
struct Jeton {
  Nature nature = Nature::Blanc;
  // 0 only when the text ends before the piece can be told (see Decouper).
  size_t longueur = 0;
  // A header name (Nature::Litteral), delimiters included: the file it
  // names is the piece's bytes between the first and the last.
  bool entete = false;
};

class AnalyseurCpp {
 public:
  AnalyseurCpp() = default;
  AnalyseurCpp(const AnalyseurCpp&) = delete;
  AnalyseurCpp& operator=(const AnalyseurCpp&) = delete;

  // The piece at the front of texte, continuing from the pieces cut
  // before. With fin, texte is all the text that is left: every piece is
  // cut. Without it, more text may follow texte, and a piece whose kind or
  // end depends on bytes after texte (a name or a number that reaches its
  // end, a '/' and a splice there) is not cut: longueur is 0 and nothing
  // changes, to be asked again with more text. Pieces cut before the end of
  // texte are the same whatever follows. REQUIRES: texte is not empty; the
  // caller drops the piece's bytes before the next call.
  Jeton Decouper(std::string_view texte, bool fin);

  // Whether the last header name cut (Jeton::entete) is the operand of an
  // #include_next, which a compiler looks up in the directories after the
  // includer's, rather than of an #include or an #import.
  bool EnteteSuivante() const { return entete_suivante; }

 private:
  // What the text before the next piece left open.
  enum class Etat : uint8_t { Code, CommentaireBloc, CommentaireLigne, Chaine, Brut };
  // Within a directive: its name is still to come; a header name may come;
  // anything else.
  enum class Phase : uint8_t { Nom, Entete, Reste };

  Jeton Code(std::string_view t, bool fin);
  Jeton Directive(std::string_view t, size_t debut, bool fin);
  Jeton Nom(std::string_view t, bool fin);
  Jeton NombrePp(std::string_view t, bool fin);
  // The pieces of a construct that started before (or at j, just opened),
  // from index j of a piece that starts at 0.
  Jeton CommentaireBloc(std::string_view t, size_t j, bool fin);
  Jeton CommentaireLigne(std::string_view t, size_t j, bool fin);
  Jeton Chaine(std::string_view t, size_t j, bool fin);
  Jeton Brut(std::string_view t, size_t j, bool fin);
  // The literal whose closing quote (or raw delimiter) starts at
  // t[fermeture] and ends before t[j], with its user-defined suffix.
  Jeton Fermer(std::string_view t, size_t fermeture, size_t j, bool fin);
  // Enters a raw string whose '"' is at t[guillemet_ouvrant] and whose '('
  // is at t[parenthese]. REQUIRES: a valid delimiter lies between them.
  void OuvrirBrut(std::string_view t, size_t guillemet_ouvrant, size_t parenthese);

  Etat etat = Etat::Code;
  // Inside a directive, which ends at the next line feed that no splice
  // takes (while etat is Code).
  bool directive = false;
  Phase phase = Phase::Reste;
  // The directive of Phase::Entete is an #include_next.
  bool entete_suivante = false;
  // Only blanks, splices and comments since the last line feed: a '#'
  // here opens a directive.
  bool debut_ligne = true;
  // Etat::Chaine: the closing quote, and whether the next character is
  // escaped (a backslash ended the text before it).
  char guillemet = '"';
  bool echappe = false;
  // Etat::Brut: what ends the raw string, ")delim\"", at most 18 bytes.
  char fin_brut[18] = {};
  uint8_t longueur_fin_brut = 0;
};

#endif  // CLIENT_ANALYSE_LEXICALE_H_
