/*
 * Joins displayed paths with a single slash and records failures.
 */
#include "client/ContexteArbre.h"

std::string ContexteArbre::CheminSource(const std::string& relatif) const {
  std::string chemin = ligne.source;
  // back() needs a non-empty source; "src" and "src/" both give "src/a.c".
  if (chemin.back() != '/') chemin.push_back('/');
  return chemin + relatif;
}

std::string ContexteArbre::CheminPage(const std::string& relatif) const {
  return CheminDansPages(relatif + ".html");
}

std::string ContexteArbre::CheminDansPages(const std::string& nom) const {
  std::string chemin = titre_pages;
  if (chemin.back() != '/') chemin.push_back('/');
  return chemin + nom;
}

void ContexteArbre::Echouer(const std::string& raison) {
  // Atomic, since several threads may fail at once; nothing here resets it.
  echec.store(true);
  console.Dire(raison);
}
