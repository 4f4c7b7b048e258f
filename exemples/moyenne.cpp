// Exemple : calcul de moyennes, écrit en Windows-1252.
// Les accents (é, è, à, ç, ê, ô, û) deviennent des entités HTML,
// les «guillemets» aussi ; <, > et & sont échappés.
#include <iostream>
#include <vector>
#define TAILLE_MAX 100

namespace statistiques {

template <typename T>
double Moyenne(const std::vector<T>& valeurs) {
   if (valeurs.empty()) return 0.0;
   double somme = 0;
   for (const T& v : valeurs) somme += static_cast<double>(v);
   return somme / valeurs.size();
}

}  // namespace statistiques

int main() {
   std::vector<int> notes = {12, 15, 9, 18};
   bool reussite = statistiques::Moyenne(notes) >= 10 && notes.size() < TAILLE_MAX;
   std::cout << "Moyenne de la classe : " << statistiques::Moyenne(notes) << '\n';
   std::cout << (reussite ? "Réussite générale" : "Échec") << std::endl;
   return 0;
}
