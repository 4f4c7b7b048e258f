// Back-pressure in the pipeline: a stage that fills a buffer waits while the
// buffer is over its record's limit, resumes once it is drained, never cuts
// a line or a token to fit, and never waits on a stage that has ended. The
// limits are made small so that short texts meet them many times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/FilEcriture.h"
#include "client/FilLecture.h"
#include "client/FilTraitement.h"
#include "client/Interruption.h"
#include "client/PageProvisoire.h"
#include "client/ParametresFil.h"
#include "client/ParametresTraitement.h"
#include "client/Surligneur.h"
#include "client/TamponPartage.h"
#include "client/support/ComposantsFactices.h"
#include "client/support/Processus.h"
#include "client/support/Vidages.h"
#include "plateforme/flux_texte.h"
#include "plateforme/noyau.h"
#include "support/RepertoireTemporaire.h"

namespace {

using essai::TraducteurFactice;
using essai::ValidateurFactice;

// A channel over fixed bytes that counts what it has handed out, so that a
// test knows how far the reader has gone into its input.
class CanalCompte : public plateforme::CanalOctets {
 public:
  CanalCompte(std::string octets, std::atomic<size_t>* lus)
      : octets_(std::move(octets)), lus_(lus) {}
  ssize_t Lire(char* tampon, size_t n) override {
    const size_t k = std::min(n, octets_.size() - lus_->load());
    octets_.copy(tampon, k, lus_->load());
    lus_->fetch_add(k);
    return static_cast<ssize_t>(k);
  }
  ssize_t Ecrire(const char*, size_t) override { return -1; }
  int Fermer() override { return 0; }

 private:
  std::string octets_;
  std::atomic<size_t>* lus_;  // not owned
};

// Runs etape on a thread of its own and waits for it; a wait that never ends
// is the fault these tests look for, so past a generous deadline (a safety
// net, never a measure of speed) the test fails and the process ends, since
// a stuck thread cannot be joined.
template <class Etape>
void SansBlocage(Etape etape) {
  auto fin = std::async(std::launch::async, etape);
  if (fin.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
    ADD_FAILURE() << "a stage waits forever";
    std::_Exit(1);
  }
  fin.get();
}

// Lines of every length from 1 to 3 * limite + 1 bytes, line feed included,
// so that some are longer than the limit.
std::string Lignes(size_t limite, int nombre) {
  std::string texte;
  for (int i = 0; i < nombre; ++i) {
    const size_t longueur = 1 + (static_cast<size_t>(i) * 7) % (3 * limite + 1);
    texte += std::string(longueur - 1, static_cast<char>('a' + i % 26)) + "\n";
  }
  return texte;
}

// The body the highlighter makes of texte, with the stand-in components.
std::string Corps(const std::string& texte) {
  ValidateurFactice validateur;
  TraducteurFactice traducteur;
  TexteEnAttente attente(texte);
  std::string corps;
  while (!attente.Vide()) corps += ExtraireJeton(attente, &validateur, &traducteur);
  return corps;
}

// The last line of a drained piece, line feed included.
size_t DerniereLigne(const std::string& morceau) {
  if (morceau.size() < 2) return morceau.size();
  const size_t avant = morceau.rfind('\n', morceau.size() - 2);
  return avant == std::string::npos ? morceau.size() : morceau.size() - avant - 1;
}

TEST(Contrepression, LecteurSurUnTamponPleinQuePersonneNeVideSArrete) {
  TamponPartage tampon;
  ParametresFil fil("s.cpp", &tampon);
  fil.limite = 4;
  tampon.Ajouter("12345\n");
  fil.abandonne.store(true);
  std::atomic<size_t> lus{0};
  const std::string texte = Lignes(4, 50);
  plateforme::FluxTexteEntree flux(std::make_unique<CanalCompte>(texte, &lus), 1);
  LireSource(flux, fil);
  EXPECT_EQ(tampon.Emporter(), "12345\n") << "nothing appended to a buffer over its limit";
  EXPECT_LT(lus.load(), texte.size()) << "the rest of the file is left unread";
}

TEST(Contrepression, LecteurAttendLaPlaceEtReprend) {
  TamponPartage tampon;
  ParametresFil fil("s.cpp", &tampon);
  fil.limite = 4;
  tampon.Ajouter("12345\n");
  std::atomic<size_t> lus{0};
  const std::string texte = "a\nbb\nccc\n";
  std::thread lecteur([&] {
    plateforme::FluxTexteEntree flux(std::make_unique<CanalCompte>(texte, &lus), 1);
    LireSource(flux, fil);
    fil.termine.store(true, std::memory_order_release);
  });
  // The reader has its first line in hand, and the buffer is over its limit.
  while (lus.load() == 0) Sleep(0);
  EXPECT_EQ(tampon.Taille(), 6u);
  EXPECT_EQ(tampon.Emporter(), "12345\n");
  const std::string recu = essai::ToutEmporter(fil);
  lecteur.join();
  EXPECT_EQ(recu, texte);
}

// A drain that takes the buffer only once it is over the limit finds the
// lines appended while it was not, the last of which took it over: never
// more, since the reader waits then; and lines longer than the limit whole.
class LimiteDuLecteur : public ::testing::TestWithParam<size_t> {};

TEST_P(LimiteDuLecteur, LeTamponNeDepasseQueDUneLigneEntiere) {
  const size_t limite = GetParam();
  TamponPartage tampon;
  ParametresFil fil("s.cpp", &tampon);
  fil.limite = limite;
  const std::string texte = Lignes(limite, 2000);
  std::thread lecteur([&] {
    std::atomic<size_t> lus{0};
    plateforme::FluxTexteEntree flux(std::make_unique<CanalCompte>(texte, &lus));
    LireSource(flux, fil);
    fil.termine.store(true, std::memory_order_release);
  });
  const std::vector<std::string> morceaux = essai::Vidages(fil, limite);
  lecteur.join();
  std::string recu;
  for (const std::string& m : morceaux) {
    ASSERT_EQ(m.back(), '\n');
    EXPECT_LE(m.size() - DerniereLigne(m), limite) << "appended to a buffer over its limit";
    recu += m;
  }
  EXPECT_EQ(recu, texte);
  EXPECT_GE(morceaux.size(), texte.size() / (4 * limite + 1));
}

INSTANTIATE_TEST_SUITE_P(Limites, LimiteDuLecteur, ::testing::Values(1, 16, 200));

// The records of one run of the processing loop on the stand-in components.
struct Traitement {
  Traitement(size_t limite_source, size_t limite_html) {
    entree.limite = limite_source;
    sortie.limite = limite_html;
  }
  TamponPartage source, html;
  ParametresFil entree{"source.cpp", &source};
  ParametresFil sortie{"page.html", &html};
  ParametresTraitement traitement{&entree, &sortie};
  ValidateurFactice validateur;
  TraducteurFactice traducteur;
};

// Text the reader appended while the pending text was over the limit stays
// in the source buffer until the pending text has come down to the limit.
// Lines of one word each: the validator's calls count the lines cut.
TEST(Contrepression, TexteEnAttenteAuDelaDeLaLimiteLaisseLaSourcePleine) {
  const size_t limite = 100;
  const std::string ligne = "abcdefg\n";
  std::string texte;
  while (texte.size() < 10 * limite) texte += ligne;
  Traitement t(limite, SIZE_MAX);
  t.source.Ajouter(texte);
  const std::string suite = "suite\n";
  size_t mots = 0;
  size_t reste_au_drainage = 0;
  t.validateur.apres_appel = [&] {
    if (++mots == 1) {
      t.source.Ajouter(suite);  // the first pass took the rest
    } else if (reste_au_drainage == 0 && t.source.Taille() == 0) {
      // Pending when the drain came, before this line's word was cut.
      reste_au_drainage = texte.size() - (mots - 1) * ligne.size();
      t.entree.termine.store(true);
    }
  };
  EXPECT_TRUE(Traiter(t.traitement, &t.validateur, &t.traducteur));
  EXPECT_LE(reste_au_drainage, limite);
  EXPECT_GT(reste_au_drainage, limite - 2 * ligne.size()) << "drained as soon as there was room";
  EXPECT_EQ(t.html.Emporter(), Corps(texte + suite));
}

// The HTML buffer taken, like the writer, only once it is over the limit:
// the processing thread appends nothing more until then, and a token whose
// HTML is longer than the limit still goes in whole.
class LimiteDuTraitement : public ::testing::TestWithParam<size_t> {};

TEST_P(LimiteDuTraitement, LeTamponHtmlNeDepasseQueDUnJeton) {
  const size_t limite = GetParam();
  Traitement t(limite, limite);
  const std::string texte = Lignes(limite, 300) + "if (a<<b) { x = &y; } // \xE9t\xE9\n";
  t.source.Ajouter(texte);
  t.entree.termine.store(true);
  size_t plus_long = 0;
  {
    TexteEnAttente attente(texte);
    while (!attente.Vide()) {
      plus_long = std::max(plus_long, ExtraireJeton(attente, &t.validateur, &t.traducteur).size());
    }
  }
  std::vector<std::string> morceaux;
  std::thread redacteur([&] { morceaux = essai::Vidages(t.sortie, limite); });
  bool rendu = false;
  SansBlocage([&] { rendu = Traiter(t.traitement, &t.validateur, &t.traducteur); });
  t.sortie.termine.store(true, std::memory_order_release);
  redacteur.join();
  EXPECT_TRUE(rendu);
  std::string corps;
  for (const std::string& m : morceaux) {
    EXPECT_LE(m.size(), limite + plus_long);
    corps += m;
  }
  EXPECT_EQ(corps, Corps(texte));
  EXPECT_GT(plus_long, limite) << "the text must hold a token longer than the limit";
}

INSTANTIATE_TEST_SUITE_P(Limites, LimiteDuTraitement, ::testing::Values(1, 16, 200));

TEST(Contrepression, TraitementSArreteQuandLeRedacteurNeVidePlus) {
  Traitement t(SIZE_MAX, 4);
  t.html.Ajouter("<html>");
  t.sortie.abandonne.store(true);
  t.source.Ajouter("int x;\n");
  t.entree.termine.store(true);
  EXPECT_FALSE(Traiter(t.traitement, &t.validateur, &t.traducteur));
  EXPECT_EQ(t.html.Emporter(), "<html>") << "nothing appended to a buffer over its limit";
}

// Whether a thread of this process waits in poll(2) (its current system
// call, as the kernel shows it). When the kernel shows none at all, it
// cannot tell, and says yes.
bool UnFilAttendDansPoll() {
  bool lu = false;
  for (const auto& fil : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream appel(fil.path() / "syscall");
    long numero = -1;
    if (appel >> numero) lu = true;
    if (numero == SYS_ppoll) return true;
#ifdef SYS_poll
    if (numero == SYS_poll) return true;
#endif
  }
  return !lu;
}

// A reader that waits for bytes of a pipe that may never send more (an
// unnamed one after a line, a named one that nobody opens for writing) is
// woken once nobody drains its buffer, by the record's interruption; it
// stopped, it did not fail, and it still owes and sets its flag.
TEST(Contrepression, LecteurEnAttenteDUnTubeReveilleParLAbandon) {
  for (bool nomme : {false, true}) {
    SCOPED_TRACE(nomme ? "named pipe" : "pipe");
    essai::RepertoireTemporaire dossier;
    TamponPartage tampon;
    ParametresFil fil(dossier / "tube.cpp", &tampon);
    Interruption interruption;
    ASSERT_TRUE(interruption.Valide());
    fil.interruption = &interruption;
    Descripteur ecriture;
    if (nomme) {
      ASSERT_EQ(mkfifo(fil.chemin.c_str(), 0600), 0);
    } else {
      int bouts[2];
      ASSERT_EQ(pipe2(bouts, O_CLOEXEC), 0);
      fil.ouvert = Descripteur(bouts[0]);
      ecriture = Descripteur(bouts[1]);
      ASSERT_EQ(write(ecriture.Get(), "int x;\n", 7), 7);
    }
    std::thread lecteur(FilLecture, &fil);
    SansBlocage([&] {
      // Abandoned only once it waits for sure, so that only the wake-up
      // can end the wait.
      while (!UnFilAttendDansPoll()) Sleep(0);
      fil.Abandonner();
      lecteur.join();
    });
    EXPECT_EQ(fil.echec, "");
    EXPECT_TRUE(fil.termine.load());
    EXPECT_EQ(tampon.Emporter(), nomme ? "" : "int x;\n");
  }
}

// The three thread routines themselves, with small limits, on a source many
// times the limit: the page body is the one the highlighter makes of the
// whole source, and a stage that fails or ends early leaves none waiting.
class Routines : public ::testing::Test {
 protected:
  static constexpr size_t kLimite = 64;

  Routines() {
    source_ = dossier_ / "source.cpp";
    texte_ = Lignes(kLimite, 400) + "#include <map>\nint main() { return a<<=b && \xE9t\xE9; }\n";
    essai::EcrireFichier(source_, texte_);
  }

  void Enregistrer() {
    const std::string binaires = QUELVAR_REPERTOIRE_BINAIRES;
    essai::Issue issue = essai::Executer(binaires + "/enregistreur",
                                         {binaires + "/enregistreur", binaires + "/Oustrane.so"},
                                         dossier_.chemin().string());
    ASSERT_EQ(issue.code, 0) << issue.sortie << issue.erreurs;
  }

  // How the page is made.
  enum class Page { Directe, Provisoire };

  // Runs the three routines, each on its own thread, to their end. With
  // Page::Provisoire, the page is prepared and put in place as the entry
  // point does; with Page::Directe, the writer opens the page path itself.
  void Executer(const std::string& page, Page mode = Page::Directe) {
    const bool provisoire = mode == Page::Provisoire;
    TamponPartage source, html;
    ParametresFil lecture(source_, &source);
    ParametresFil ecriture(page, &html);
    lecture.limite = ecriture.limite = kLimite;
    ParametresTraitement traitement(&lecture, &ecriture);
    PageProvisoire preparee(page);
    if (provisoire) {
      ASSERT_EQ(preparee.Resoudre(), "");
      ASSERT_EQ(preparee.Creer(&ecriture.ouvert), "");
    }
    SansBlocage([&] {
      std::thread fils[] = {std::thread(FilLecture, &lecture), std::thread(FilEcriture, &ecriture),
                            std::thread(FilTraitement, &traitement)};
      for (std::thread& f : fils) f.join();
    });
    echecs_ = {lecture.echec, traitement.echec, ecriture.echec};
    if (provisoire && echecs_ == std::vector<std::string>(3)) {
      EXPECT_EQ(preparee.Valider(), "");
    }
  }

  essai::RegistreTemporaire registre_;
  essai::RepertoireTemporaire dossier_;
  std::string source_;
  std::string texte_;
  std::vector<std::string> echecs_;  // reader's, processing thread's, writer's
};

TEST_F(Routines, PageIdentiqueSurUneSourceDeNombreusesLimites) {
  Enregistrer();
  const std::string page = dossier_ / "page.html";
  Executer(page, Page::Provisoire);
  ASSERT_EQ(echecs_, std::vector<std::string>(3));
  const std::string lue = essai::LireFichier(page);
  const size_t debut = lue.find("<pre>\r\n") + 7;
  const size_t fin = lue.rfind("      </pre>\r\n");
  ASSERT_LT(debut, fin);
  std::string attendu;
  for (char c : Corps(texte_)) {
    if (c == '\n') attendu.push_back('\r');
    attendu.push_back(c);
  }
  EXPECT_TRUE(lue.substr(debut, fin - debut) == attendu);
}

TEST_F(Routines, SansComposantLeLecteurNAttendPasIndefiniment) {
  Executer(dossier_ / "page.html");
  EXPECT_EQ(echecs_[0], "");
  EXPECT_NE(echecs_[1].find("ValidationMotsCles"), std::string::npos) << echecs_[1];
}

TEST_F(Routines, PageImpossibleACreerLeTraitementNAttendPasIndefiniment) {
  Enregistrer();
  Executer(dossier_ / "absent/page.html");
  EXPECT_EQ(echecs_[0], "");
  EXPECT_EQ(echecs_[1], "");
  EXPECT_NE(echecs_[2].find("page.html"), std::string::npos) << echecs_[2];
}

}  // namespace
