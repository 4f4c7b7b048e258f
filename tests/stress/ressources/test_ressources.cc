// The converter short of memory (an address-space limit, as `ulimit -v`
// sets) and on an input of a gigabyte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "stress/support/Pages.h"
#include "stress/support/Processus.h"
#include "support/RepertoireTemporaire.h"

namespace {

using stress::Binaire;

class Ressources : public ::testing::Test {
 protected:
  void SetUp() override {
    stress::Issue issue = stress::Executer({Binaire("enregistreur"), Binaire("Oustrane.so")});
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }
  std::string Chemin(const std::string& nom) { return registre_.repertoire() / nom; }

  essai::RegistreTemporaire registre_;
};

// Under every limit the converter either writes the whole page or says, in
// one "quelvar: " message, that it failed, and exits 1: never a signal, a
// core or a hang. The tightest limits leave room for the program's own
// libraries (below about 8 MB the loader itself cannot start it).
TEST_F(Ressources, MemoireLimiteeSignaleeSansPlantage) {
  if (stress::SousSanitiseur()) GTEST_SKIP() << "sanitizers reserve more address space";
  const struct {
    const char* nom;
    std::string texte;
  } sources[] = {
      {"small", "int main() { return 0; }\n"},
      {"256 KB of lines", stress::SourceCpp(256 << 10, 5)},
      {"one 16 MB line", std::string(16 << 20, 'a') + "\n"},
  };
  const unsigned long limites_mo[] = {8, 24, 40, 64};
  int echecs = 0;
  int reussites = 0;
  for (const auto& source : sources) {
    stress::Ecrire(Chemin("source.cpp"), source.texte);
    for (unsigned long mo : limites_mo) {
      SCOPED_TRACE(std::string(source.nom) + " under " + std::to_string(mo) + " MB");
      stress::Options options;
      options.memoire = mo << 20;
      options.delai_secondes = 120;
      stress::Issue issue = stress::Executer(
          {Binaire("quelvar"), Chemin("source.cpp"), Chemin("page.html")}, options);
      EXPECT_EQ(issue.signal, 0);
      EXPECT_FALSE(issue.coeur);
      EXPECT_FALSE(issue.delai_depasse);
      if (issue.code == 0) {
        ++reussites;
        EXPECT_TRUE(stress::TexteDuCorps(stress::Lire(Chemin("page.html"))) ==
                    stress::SourceLue(source.texte));
      } else {
        ++echecs;
        EXPECT_EQ(issue.code, 1);
        EXPECT_EQ(issue.erreurs.rfind("quelvar: ", 0), 0u) << issue.erreurs;
      }
    }
  }
  // Both outcomes must have been seen, or the limits prove nothing.
  EXPECT_GT(echecs, 0);
  EXPECT_GT(reussites, 0);
  std::printf("%d runs short of memory reported, %d converted in full\n", echecs, reussites);
}

// A gigabyte of source, a megabyte repeated: since the megabyte ends with a
// line feed, the page's body is the megabyte's body repeated.
TEST_F(Ressources, UnGigaOctetLongue) {
  if (!stress::LonguesDemandees()) GTEST_SKIP() << "set QUELVAR_LONGUE=1 for the long runs";
  const std::string morceau = stress::SourceCpp(1 << 20, 11);
  const int fois = 1024;
  const std::string page = Chemin("page.html");
  stress::Ecrire(Chemin("morceau.cpp"), morceau);
  ASSERT_EQ(stress::Executer({Binaire("quelvar"), Chemin("morceau.cpp"), page}).code, 0);
  const std::string petite = stress::Lire(page);
  const size_t debut = petite.find("<pre>\r\n") + 7;
  const size_t fin = petite.rfind("      </pre>\r\n");
  ASSERT_LT(debut, fin);
  const std::string corps = petite.substr(debut, fin - debut);
  {
    std::ofstream gros(Chemin("gros.cpp"), std::ios::binary);
    for (int i = 0; i < fois; ++i) gros.write(morceau.data(), morceau.size());
    ASSERT_TRUE(gros.flush());
  }
  stress::Options options;
  options.delai_secondes = 3600;
  stress::Issue issue = stress::Executer({Binaire("quelvar"), Chemin("gros.cpp"), page}, options);
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  std::filesystem::remove(Chemin("gros.cpp"));
  ASSERT_EQ(std::filesystem::file_size(page), petite.size() + (fois - 1) * corps.size());
  std::ifstream lue(page, std::ios::binary);
  std::string tampon(debut, '\0');
  ASSERT_TRUE(lue.read(tampon.data(), debut));
  EXPECT_TRUE(tampon == petite.substr(0, debut));
  tampon.resize(corps.size());
  for (int i = 0; i < fois; ++i) {
    ASSERT_TRUE(lue.read(tampon.data(), corps.size()));
    ASSERT_TRUE(tampon == corps) << "body copy " << i << " differs";
  }
  tampon.resize(petite.size() - fin);
  ASSERT_TRUE(lue.read(tampon.data(), tampon.size()));
  EXPECT_TRUE(tampon == petite.substr(fin));
  std::printf("a %d MB source converted, every byte of its page checked\n", fois);
}

}  // namespace
