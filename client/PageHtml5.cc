/*
 * Writes what stands before and after the body of an HTML5 page, as fixed lines in which only the
 * title varies. EcrireTeteHtml5 passes the path through TitreHtml5, which leaves nothing but
 * printable ASCII, then copies the style sheet line by line. The body has to be written between
 * the head and EcrirePiedHtml5, which closes the elements the head left open.
 */
#include "client/PageHtml5.h"

#include <cstdint>

#include "client/DecodageUtf8.h"

namespace {

// The style sheet: a class per kind of piece (Balisage.cc names them), the
// line numbers, which a selection leaves out, and the links. The light
// colours on white, the dark ones on #1e1e1e: every text colour at a
// contrast of 4.5:1 or more against its background (WCAG 2.1 AA; the tests
// compute it from this very text).
constexpr const char* kFeuilleDeStyle[] = {
    "         :root { color-scheme: light dark; }",
    "         body { margin: 0; background: #ffffff; color: #1f1f1f; }",
    "         pre { margin: 0; padding: 0.5em 1em; }",
    "         .motcle { color: #b33c00; }",
    "         .directive { color: #0000ff; }",
    "         .commentaire { color: #267326; }",
    "         .litteral { color: #a31515; }",
    "         .nombre { color: #7a1fa2; }",
    "         .ligne { color: #6e6e6e; -webkit-user-select: none; user-select: none; }",
    "         a:link { color: #0b57d0; }",
    "         a:visited { color: #7b3fa6; }",
    "         @media (prefers-color-scheme: dark) {",
    "            body { background: #1e1e1e; color: #e0e0e0; }",
    "            .motcle { color: #ff9d5c; }",
    "            .directive { color: #7cb7ff; }",
    "            .commentaire { color: #7fc77f; }",
    "            .litteral { color: #f08c8c; }",
    "            .nombre { color: #d0a0ff; }",
    "            .ligne { color: #9a9a9a; }",
    "            a:link { color: #8ab4f8; }",
    "            a:visited { color: #c58af9; }",
    "         }",
};

void Ligne(std::ostream& flux, const std::string& texte) { flux << texte << '\n'; }

// A decimal reference: point 0xE9 becomes "&#233;".
void Reference(std::string& texte, uint32_t point) {
  texte += "&#";
  texte += std::to_string(point);
  texte += ';';
}

}  // namespace

std::string TitreHtml5(const std::string& chemin) {
  std::string titre;
  for (size_t i = 0; i < chemin.size();) {
    const utf8::Caractere c = utf8::Decoder(chemin, i);
    // Advances by the bytes the decoder consumed, so a character of several bytes gives one
    // reference.
    i += c.longueur;
    const uint32_t p = c.point;
    if (p == '&') {
      titre += "&amp;";
    } else if (p == '<') {
      titre += "&lt;";
    } else if (p == '>') {
      titre += "&gt;";
    } else if (p == '"') {
      titre += "&quot;";
    } else if (p >= 0x20 && p < 0x7F) {
      titre += static_cast<char>(p);
    } else if (p < 0x20) {
      // The symbols follow the control codes' order: a tab, 0x09, becomes 0x2409, written
      // "&#9225;".
      Reference(titre, 0x2400 + p);
    } else if (p == 0x7F) {
      // Delete lies outside that run of 32 codes and has a symbol of its own.
      Reference(titre, 0x2421);
    } else if ((p >= 0x80 && p <= 0x9F) || (p >= 0xFDD0 && p <= 0xFDEF) || (p & 0xFFFE) == 0xFFFE) {
      // The mask finds the last two points of each plane, as 0x1FFFF & 0xFFFE is 0xFFFE. The range
      // 0x80 to 0x9F is replaced because HTML parsers read many such references as Windows-1252
      // characters.
      Reference(titre, 0xFFFD);
    } else {
      Reference(titre, p);
    }
  }
  return titre;
}

void EcrireTeteHtml5(std::ostream& flux, const std::string& chemin) {
  Ligne(flux, "<!DOCTYPE html>");
  Ligne(flux, "<html>");
  Ligne(flux, "   <head>");
  Ligne(flux, "      <meta charset=\"utf-8\">");
  Ligne(flux, "      <meta name=\"color-scheme\" content=\"light dark\">");
  Ligne(flux, "      <title>" + TitreHtml5(chemin) + "</title>");
  Ligne(flux, "      <style>");
  for (const char* regle : kFeuilleDeStyle) Ligne(flux, regle);
  Ligne(flux, "      </style>");
  Ligne(flux, "   </head>");
  Ligne(flux, "   <body>");
  // HTML parsers drop one line feed right after "<pre>". They drop this one, so an empty first
  // line of the source still shows.
  Ligne(flux, "      <pre>");
  // Sends the head on before any of the body is made.
  flux.flush();
}

void EcrirePiedHtml5(std::ostream& flux) {
  // Not indented like the other tags: blanks before it would still be inside the pre element and
  // show.
  Ligne(flux, "</pre>");
  Ligne(flux, "   </body>");
  Ligne(flux, "</html>");
  flux.flush();
}
