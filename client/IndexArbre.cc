/*
 * Builds the index page as one string, without touching a file. TexteIndex sorts its own copy of
 * the entries so that a folder's files stand together, then opens a heading and a table each time
 * the folder changes. Visible text goes through EchapperHtml and link targets through EchapperUrl.
 */
#include "client/IndexArbre.h"

#include <algorithm>
#include <string_view>

#include "client/LiensPage.h"
#include "client/OuvertureSansLien.h"

std::string EchapperHtml(const std::string& texte) {
  std::string html;
  html.reserve(texte.size());
  for (char c : texte) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      default:
        html.push_back(c);
    }
  }
  return html;
}

std::string TexteIndex(const std::string& titre, std::vector<EntreeIndex> entrees) {
  // The folder is compared before the name because the order of whole paths would split a folder:
  // in a/b.h, a/c/d.h, a/z.h, the folder a/c comes between two files of a.
  std::sort(entrees.begin(), entrees.end(), [](const EntreeIndex& a, const EntreeIndex& b) {
    const std::string_view ra = RepertoireDe(a.chemin), rb = RepertoireDe(b.chemin);
    return ra != rb ? ra < rb : NomDe(a.chemin) < NomDe(b.chemin);
  });
  std::string html =
      "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + EchapperHtml(titre) +
      "</title>\n<style>td.n { text-align: right; padding-left: 2em; }</style>\n</head>\n<body>\n"
      "<h1>" +
      EchapperHtml(titre) + "</h1>\n";
  bool premier = true;
  std::string_view dossier;
  for (const EntreeIndex& entree : entrees) {
    const std::string_view repertoire = RepertoireDe(entree.chemin);
    // premier is needed because files at the root have an empty folder, equal to dossier's first
    // value: without it they would get no heading or table.
    if (premier || repertoire != dossier) {
      if (!premier) html += "</table>\n";
      premier = false;
      dossier = repertoire;
      html += "<h2>" + EchapperHtml(std::string(repertoire.empty() ? "." : repertoire)) +
              "/</h2>\n<table>\n<tr><th>File</th><th>Bytes</th><th>Lines</th></tr>\n";
    }
    html += "<tr><td><a href=\"" + EchapperUrl(entree.chemin) + ".html\">" +
            EchapperHtml(std::string(NomDe(entree.chemin))) + "</a></td><td class=\"n\">" +
            std::to_string(entree.taille) + "</td><td class=\"n\">" +
            std::to_string(entree.lignes) + "</td></tr>\n";
  }
  if (!premier) html += "</table>\n";
  html += "</body>\n</html>\n";
  return html;
}
