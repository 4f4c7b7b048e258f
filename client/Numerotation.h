// The numbers of --lignes: before the first byte of each line of the body,
// an element whose id is "L" and the line's number and whose text is the
// number right-aligned to a width, then a blank that parts it from the
// line. A line that never gets a byte (after the last line feed) gets no
// number.
//
// Owned by the processing thread's renderer; not thread-safe.
#ifndef CLIENT_NUMEROTATION_H_
#define CLIENT_NUMEROTATION_H_

#include <string>

#include "client/Balisage.h"

class Numerotation {
 public:
  Numerotation(const Balisage& balisage, unsigned largeur) : balisage(balisage), largeur(largeur) {}
  Numerotation(const Numerotation&) = delete;
  Numerotation& operator=(const Numerotation&) = delete;

  // Appends the number of the line whose first byte comes next, when no
  // byte of that line has been written yet.
  void AvantTexte(std::string& html) {
    if (due) Ecrire(html);
  }
  // A line feed was written: the next byte begins a line.
  void ApresSaut() { due = true; }
  // Whether the next byte begins a line.
  bool Due() const { return due; }

 private:
  void Ecrire(std::string& html) {
    due = false;
    const std::string numero = std::to_string(++ligne);
    html += balisage.numero_debut;
    html += numero;
    html += balisage.numero_milieu;
    if (numero.size() < largeur) html.append(largeur - numero.size(), ' ');
    html += numero;
    html += ' ';
    html += balisage.numero_fin;
  }

  const Balisage& balisage;
  const unsigned largeur;
  unsigned long ligne = 0;
  bool due = true;
};

#endif  // CLIENT_NUMEROTATION_H_
