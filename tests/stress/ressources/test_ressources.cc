// The converter short of memory (an address-space limit, as `ulimit -v`
// sets), on an input larger than its memory, and on an input of a gigabyte.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "stress/support/Pages.h"
#include "stress/support/Processus.h"
#include "support/PageAttendue.h"
#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace {

using stress::Binaire;

class Ressources : public ::testing::Test {
 protected:
  void SetUp() override {
    stress::Issue issue = stress::Executer({Binaire("enregistreur"), Binaire("Oustrane.so")});
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }
  std::string Chemin(const std::string& nom) { return registre_.repertoire() / nom; }
  void ConvertirRepete(int fois, const stress::Options& options);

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

// Converts `fois` copies of a megabyte of source, under `options`, and
// checks every byte of the page: since the megabyte ends with a line feed,
// the page's body is the megabyte's body repeated. The large source is
// removed once converted.
void Ressources::ConvertirRepete(int fois, const stress::Options& options) {
  const std::string morceau = stress::SourceCpp(1 << 20, 11);
  const std::string page = Chemin("page.html");
  stress::Ecrire(Chemin("morceau.cpp"), morceau);
  ASSERT_EQ(stress::Executer({Binaire("quelvar"), Chemin("morceau.cpp"), page}).code, 0);
  const std::string petite = stress::Lire(page);
  std::string corps;
  ASSERT_TRUE(essai::CorpsDeLaPage(petite, &corps)) << petite;
  ASSERT_FALSE(corps.empty());
  const size_t debut = petite.find(essai::kFinDeTete) + std::string(essai::kFinDeTete).size();
  const size_t fin = debut + corps.size();
  {
    std::ofstream gros(Chemin("gros.cpp"), std::ios::binary);
    for (int i = 0; i < fois; ++i) gros.write(morceau.data(), morceau.size());
    ASSERT_TRUE(gros.flush());
  }
  stress::Issue issue = stress::Executer({Binaire("quelvar"), Chemin("gros.cpp"), page}, options);
  std::filesystem::remove(Chemin("gros.cpp"));
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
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
}

// A source half again as large as the address space the converter is
// given: the stages wait for one another instead of keeping what they have
// read, so the source never has to fit in memory.
TEST_F(Ressources, SourcePlusGrandeQueLaMemoireConvertie) {
  if (stress::SousSanitiseur()) GTEST_SKIP() << "sanitizers reserve more address space";
  // One arena for all threads: the C library reserves 64 MB of address
  // space for each further one, which a limit this tight cannot give, and
  // the threads left without then get much of their memory mapped and
  // unmapped call by call (a run ten to forty times slower, sys time).
  essai::VariableTemporaire arenes("MALLOC_ARENA_MAX", "1");
  stress::Options options;
  options.memoire = 64 << 20;
  // Where every Sleep(0) yields, 96 MB takes two to four minutes.
  options.delai_secondes = 900;
  ConvertirRepete(96, options);
}

// A line longer than every buffer's limit goes through whole, in about four
// times its size: the blocks it grew are given back once it has passed.
TEST_F(Ressources, LigneLongueDansQuatreFoisSaTaille) {
  if (stress::SousSanitiseur()) GTEST_SKIP() << "sanitizers reserve more address space";
  essai::VariableTemporaire arenes("MALLOC_ARENA_MAX", "1");  // as above
  const size_t longueur = 48 << 20;
  const std::string source = stress::SourceCpp(64 << 10, 3) + std::string(longueur, 'a') + "\n" +
                             stress::SourceCpp(64 << 10, 4);
  stress::Ecrire(Chemin("source.cpp"), source);
  stress::Options options;
  options.memoire = 4 * longueur + (64 << 20);
  stress::Issue issue =
      stress::Executer({Binaire("quelvar"), Chemin("source.cpp"), Chemin("page.html")}, options);
  ASSERT_EQ(issue.code, 0) << issue.erreurs;
  EXPECT_TRUE(stress::TexteDuCorps(stress::Lire(Chemin("page.html"))) == stress::SourceLue(source));
}

TEST_F(Ressources, UnGigaOctetLongue) {
  if (!stress::LonguesDemandees()) GTEST_SKIP() << "set QUELVAR_LONGUE=1 for the long runs";
  stress::Options options;
  options.delai_secondes = 3600;
  ConvertirRepete(1024, options);
  std::printf("a 1024 MB source converted, every byte of its page checked\n");
}

}  // namespace
