/*
 * Turns pending source text into page HTML piece by piece. Couper asks Piece for the next one;
 * Piece takes the default highlighter's token, or has the lexer cut one and passes it to Ecrire or
 * EcrireNom. Both append to their caller's string and share numeros, which carries the line count
 * from piece to piece, so pieces must be cut in the order of the text.
 */
#include "client/Rendu.h"

#include <cstring>
#include <type_traits>

#include "client/RenduOctets.h"
#include "client/Surligneur.h"

template <class Traducteur>
Rendu<Traducteur>::Rendu(const OptionsRendu& options, IValidationMotsCles* validateur,
                         Traducteur* traducteur)
    : options(options),
      balisage(options.html5 ? BalisageClasses() : BalisagePolices()),
      validateur(validateur),
      traducteur(traducteur),
      numeros(balisage, options.largeur) {}

// Only the translator of characters writes numeric references.
template <class Traducteur>
constexpr bool kReferences = std::is_same_v<Traducteur, ITraductionUnicodeHtml>;

template <class Traducteur>
std::string Rendu<Traducteur>::Couper(TexteEnAttente& attente, bool fin) {
  if (!options.html5) return Piece(attente, fin);
  const size_t avant = attente.Taille();
  if (sain < avant) sain = FinDuTexteSain(attente.Vue(), sain, kReferences<Traducteur>);
  std::string html = Piece(attente, fin);
  const size_t pris = avant - attente.Taille();
  // With sain at 60, a piece of 20 bytes leaves 40; a next one of 50 reaches past them, so its
  // HTML goes through AssainirHtml5 and the scan starts afresh at the byte after it.
  if (pris > sain) {
    AssainirHtml5(html, kReferences<Traducteur>);
    sain = 0;
  } else {
    sain -= pris;
  }
  return html;
}

template <class Traducteur>
std::string Rendu<Traducteur>::Piece(TexteEnAttente& attente, bool fin) {
  if (!options.syntaxe) {
    std::string jeton = options.html5 ? ExtraireJetonAuxClasses(attente, validateur, traducteur)
                                      : ExtraireJeton(attente, validateur, traducteur);
    // The default highlighter's line feeds are all in white space, outside
    // its mark-up: a token with none that does not begin a line is as it is.
    if (options.lignes &&
        (numeros.Due() || std::memchr(jeton.data(), '\n', jeton.size()) != nullptr)) {
      std::string html;
      // The token is already HTML: translating it again would escape its mark-up.
      Ecrire(jeton, {}, false, html);
      return html;
    }
    return jeton;
  }
  std::string html;
  const std::string_view texte = attente.Vue();
  if (texte.empty()) return html;
  const Jeton j = analyseur.Decouper(texte, fin);
  if (j.longueur == 0) return html;
  const std::string_view piece = texte.substr(0, j.longueur);
  switch (j.nature) {
    case Nature::Blanc:
      Ecrire(piece, {}, false, html);
      break;
    case Nature::Identificateur:
      EcrireNom(piece, html);
      break;
    default:
      // ouverture is indexed by Nature's values, so its entries must keep that enum's order.
      Ecrire(piece, balisage.ouverture[static_cast<int>(j.nature)], true, html);
      break;
  }
  // Only after the rendering, since piece is a view of the text removed here.
  attente.Retirer(j.longueur);
  return html;
}

template <class Traducteur>
void Rendu<Traducteur>::Ecrire(std::string_view piece, std::string_view ouverture, bool traduire,
                               std::string& html) {
  // "a\n\nb" gives the runs "a", nothing and "b", and the empty one gets no mark-up. After a final
  // line feed the loop ends before AvantTexte, so the next line's number waits for the piece that
  // begins it.
  size_t i = 0;
  while (i < piece.size()) {
    if (options.lignes) numeros.AvantTexte(html);
    const void* saut = std::memchr(piece.data() + i, '\n', piece.size() - i);
    const size_t fin = saut == nullptr
                           ? piece.size()
                           : static_cast<size_t>(static_cast<const char*>(saut) - piece.data());
    if (fin > i) {
      html += ouverture;
      const std::string_view ligne = piece.substr(i, fin - i);
      if (traduire) {
        rendu::RendreDans(ligne, traducteur, html);
      } else {
        html += ligne;
      }
      if (!ouverture.empty()) html += balisage.fermeture;
    }
    if (saut == nullptr) break;
    html += '\n';
    numeros.ApresSaut();
    i = fin + 1;
  }
}

template <class Traducteur>
void Rendu<Traducteur>::EcrireNom(std::string_view nom, std::string& html) {
  if (options.lignes) numeros.AvantTexte(html);
  // Taken after the line's number, so that neither the word tested nor the keyword mark-up
  // includes it.
  const size_t debut = html.size();
  rendu::RendreDans(nom, traducteur, html);
  BYTE trouve = 0;
  // The name is the end of html: c_str() ends it, at its first NUL if it
  // holds one, as the highlighter's words end.
  validateur->EstMotCle(html.c_str() + debut, &trouve);
  if (trouve == 0) return;
  html.insert(debut, balisage.mot_cle);
  html += balisage.fermeture;
}

// The header declares these instantiations extern, so another translator needs a line in both
// places.
template class Rendu<ITraductionAsciiHtml>;
template class Rendu<ITraductionUnicodeHtml>;
