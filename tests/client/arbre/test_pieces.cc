// The tree mode's pieces, in process: where the header names are in the text
// the pipeline cuts, how a page's links wrap the tokens, the URLs
// between pages, the manifest read back, and a pipeline kept from one file
// to the next, its threads on one processor of their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/AnalyseSource.h"
#include "client/LiensPage.h"
#include "client/LotPages.h"
#include "client/Manifeste.h"
#include "client/PipelinePermanent.h"
#include "client/RestesProvisoires.h"
#include "client/Surligneur.h"
#include "client/support/ComposantsFactices.h"
#include "client/support/Processus.h"
#include "noyau/reglages.h"
#include "support/RepertoireTemporaire.h"

namespace {

// The analysis of octets, written to a file.
AnalyseSource Analyser(const std::string& octets, bool utf8) {
  essai::RepertoireTemporaire dossier;
  const std::string chemin = dossier / "s.h";
  essai::EcrireFichier(chemin, octets);
  AnalyseSource analyse;
  EXPECT_EQ(AnalyserSource(::open(chemin.c_str(), O_RDONLY | O_CLOEXEC), utf8, &analyse), 0);
  return analyse;
}

// The header names the lexer finds, in whole texts: where each is, and
// which directive it follows. Only those of #include, #include_next and
// #import lines count, whatever the blanks, comments and splices between,
// never one inside a comment, a literal or another directive.
TEST(AnalyseSource, TrouveLesNomsDEnteteDuLexeur) {
  struct Attendu {
    const char* nom;
    uint64_t debut;
    bool chevrons = false;
    bool suivante = false;
  };
  struct Cas {
    const char* texte;
    std::vector<Attendu> attendus;
  };
  const Cas kCas[] = {
      {"#include <vector>\n", {{"vector", 9, true}}},
      {"#include \"a/b.h\"\n", {{"a/b.h", 9}}},
      {"  #  include\t<x>  // c\n", {{"x", 13, true}}},
      {"#include<x>\n", {{"x", 8, true}}},
      {"#include_next <stdlib.h>\n", {{"stdlib.h", 14, true, true}}},
      {"#import <x>\n", {{"x", 8, true}}},
      {"%:include <x>\n", {{"x", 10, true}}},
      {"/* a */ # /* b */ include_next /* c */ \"x\"\n", {{"x", 39, false, true}}},
      {"#inc\\\nlude <x>\n", {}},  // a splice inside the name: not joined
      {"#include \\\n<x>\n", {{"x", 11, true}}},
      {"int a;\n#include <x>\n#include_next \"y\"\n#include <z>\n",
       {{"x", 16, true}, {"y", 34, false, true}, {"z", 47, true}}},
      {"#include_nextx <y>\n", {}},
      {"#includes <y>\n", {}},
      {"#include MACRO\n", {}},
      {"#include <unclosed\n#include <x>\n", {{"x", 28, true}}},
      {"#include <>\n#include \"\"\n", {}},
      {"// #include <x>\n", {}},
      {"/*\n#include <x>\n*/\n", {}},
      {"const char* s = R\"(\n#include <x>\n)\";\n", {}},
      {"x #include <x>\n", {}},
      {"#define A \\\n#include <x>\n", {}},
      {"#define include <x>\n", {}},
  };
  for (const Cas& cas : kCas) {
    SCOPED_TRACE(cas.texte);
    const AnalyseSource analyse = Analyser(cas.texte, false);
    ASSERT_EQ(analyse.inclusions.size(), cas.attendus.size());
    for (size_t i = 0; i < cas.attendus.size(); ++i) {
      const Inclusion& trouvee = analyse.inclusions[i];
      const Attendu& attendu = cas.attendus[i];
      EXPECT_EQ(trouvee.nom, attendu.nom);
      EXPECT_EQ(trouvee.debut, attendu.debut);
      EXPECT_EQ(trouvee.longueur, std::string(attendu.nom).size() + 2);
      EXPECT_EQ(trouvee.chevrons, attendu.chevrons);
      EXPECT_EQ(trouvee.suivante, attendu.suivante);
    }
  }
}

// The positions are those the processing thread counts: in the text as
// the reader hands it on (CR LF as LF, nothing after 0x1A), after a mark it
// dropped. Each header name must be where the text the highlighter cuts
// has it.
TEST(AnalyseSource, LesPositionsSontCellesDuTexteLu) {
  struct Cas {
    const char* nom;
    std::string octets;
    bool utf8;
    std::string texte;  // what the pipeline cuts
    uint64_t lignes;
  };
  const Cas kCas[] = {
      {"Lf", "int a;\n#include <x>\n#include \"y.h\"\n", false,
       "int a;\n#include <x>\n#include \"y.h\"\n", 3},
      {"CrLf", "int a;\r\n#include <x>\r\n\r\n#include \"y.h\"", false,
       "int a;\n#include <x>\n\n#include \"y.h\"\n", 4},
      {"CrSeul", "a\rb\n#include <x>\n", false, "a\rb\n#include <x>\n", 2},
      {"CtrlZ", "#include <x>\n\x1A#include <y>\n", false, "#include <x>\n", 1},
      {"MarqueUtf8", "\xEF\xBB\xBF#include <x>\n#include <y>\n", true,
       "#include <x>\n#include <y>\n", 2},
      {"MarqueGardee", "\xEF\xBB\xBF#include <x>\n#include <y>\n", false,
       "\xEF\xBB\xBF#include <x>\n#include <y>\n", 2},
      {"LigneLongue", std::string(100000, 'a') + "\n#include <x>\n", false,
       std::string(100000, 'a') + "\n#include <x>\n", 2},
      // A name longer than the pipeline's limit is cut with what there is.
      {"NomAuDelaDeLaLimite", std::string(3 << 20, 'a') + "\n#include <x>\n", false,
       std::string(3 << 20, 'a') + "\n#include <x>\n", 2},
  };
  for (const Cas& cas : kCas) {
    SCOPED_TRACE(cas.nom);
    const AnalyseSource analyse = Analyser(cas.octets, cas.utf8);
    EXPECT_EQ(analyse.lignes, cas.lignes);
    ASSERT_FALSE(analyse.inclusions.empty());
    for (const Inclusion& inclusion : analyse.inclusions) {
      const char ouvrant = inclusion.chevrons ? '<' : '"';
      const char fermant = inclusion.chevrons ? '>' : '"';
      EXPECT_EQ(cas.texte.substr(inclusion.debut, inclusion.longueur),
                ouvrant + inclusion.nom + fermant);
    }
  }
}

// Tokens as the highlighter cuts them, with their place, through Decorer.
std::string Decorer(const std::string& texte, std::vector<LienPage> liens, bool* complets) {
  essai::ValidateurFactice validateur;
  essai::TraducteurFactice traducteur;
  LiensPage decoration(std::move(liens));
  TexteEnAttente attente(texte);
  std::string html;
  uint64_t position = 0;
  while (!attente.Vide()) {
    const size_t avant = attente.Taille();
    std::string jeton = ExtraireJeton(attente, &validateur, &traducteur);
    decoration.Decorer(position, position + avant - attente.Taille(), jeton);
    position += avant - attente.Taille();
    html += jeton;
  }
  *complets = decoration.Complets();
  return html;
}

TEST(LiensPage, EntoureLesJetonsDuNom) {
  struct Cas {
    const char* nom;
    std::string texte;
    uint64_t debut, fin;
    std::string attendu;
  };
  const Cas kCas[] = {
      {"Chevrons", "#include <a/b.h>\n", 9, 16,
       "<font color=Blue>#include</font> <a href=\"U\">&lt;a/b.h&gt;</a>\n"},
      {"Guillemets", "#include \"x\"\n", 9, 12,
       "<font color=Blue>#include</font> <a href=\"U\">\"x\"</a>\n"},
      // The closing delimiter's token runs on into a comment.
      {"Debordement", "#include <x>//c\n", 9, 12,
       "<font color=Blue>#include</font> <a href=\"U\">&lt;x&gt;//</a>c\n"},
  };
  for (const Cas& cas : kCas) {
    SCOPED_TRACE(cas.nom);
    bool complets = false;
    EXPECT_EQ(Decorer(cas.texte, {{cas.debut, cas.fin, "U"}}, &complets), cas.attendu);
    EXPECT_TRUE(complets);
  }
  // A name that is not where it was expected (the file changed) is told.
  bool complets = true;
  Decorer("int x;\n", {{100, 103, "U"}}, &complets);
  EXPECT_FALSE(complets);
}

TEST(LiensPage, UrlRelative) {
  struct Cas {
    const char* depuis;
    const char* vers;
    const char* url;
  };
  const Cas kCas[] = {
      {"a.cc", "b.h", "b.h.html"},
      {"a.cc", "x/y/b.h", "x/y/b.h.html"},
      {"x/a.cc", "b.h", "../b.h.html"},
      {"x/y/a.cc", "x/z/b.h", "../z/b.h.html"},
      {"x/y/a.cc", "x/y/b.h", "b.h.html"},
      {"xy/a.cc", "x/b.h", "../x/b.h.html"},
      {"a.cc", "c++/v e#c:?&\"%.h", "c%2B%2B/v%20e%23c%3A%3F%26%22%25.h.html"},
  };
  for (const Cas& cas : kCas) EXPECT_EQ(UrlRelative(cas.depuis, cas.vers), cas.url) << cas.vers;
}

TEST(Manifeste, SeRelitTelQuelEtRefuseUnTexteAbime) {
  Manifeste m;
  m.version = "1.2";
  m.options = "--utf8 \npages";
  EnregistrementPage p;
  p.chemin = "a\tb\\c\nd.h";
  p.source = {1, 2, 3, -4, 5};
  p.analyse.lignes = 7;
  p.analyse.inclusions = {{9, 8, true, false, "x\ty"}, {30, 5, false, true, "z"}};
  p.cibles = {"x", ""};
  p.page = {10, 11, 12, 13};
  m.pages = {p, p};
  m.pages[1].chemin = "e.h";
  m.Indexer();
  Manifeste lu;
  ASSERT_TRUE(Manifeste::Lire(m.Texte(), &lu));
  EXPECT_EQ(lu.Texte(), m.Texte());
  ASSERT_NE(lu.Trouver("a\tb\\c\nd.h"), nullptr);
  EXPECT_EQ(lu.Trouver("a\tb\\c\nd.h")->analyse.inclusions, p.analyse.inclusions);
  EXPECT_EQ(lu.Trouver("e.h")->cibles, p.cibles);
  const std::string texte = m.Texte();
  for (const std::string& abime : std::vector<std::string>{
           std::string(), texte.substr(0, texte.size() - 1), "x" + texte, texte + "P\tz.h\t1\n",
           texte + "Q\n", "quelvar-manifeste 1\nI\t1\t2\tc\tx\t\n"}) {
    Manifeste rien;
    EXPECT_FALSE(Manifeste::Lire(abime, &rien)) << abime;
    EXPECT_TRUE(rien.pages.empty());
  }
}

// A page of the tree, once it has a temporary name (the one-file program's
// form), is held as a one-file run holds its temporary page: a one-file
// run's clean-up of what killed runs left, in the same directory, leaves it.
TEST(LotPages, UnePageNommeeEstTenueCommeUnePageProvisoire) {
  essai::RepertoireTemporaire dossier;
  auto repertoire = std::make_shared<Descripteur>(
      ::open(dossier.chemin().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(repertoire->Valide());
  struct stat etat;
  ASSERT_EQ(::fstat(repertoire->Numero(), &etat), 0);
  PageArbre page;
  ASSERT_EQ(LotPages::Creer(repertoire, etat.st_dev, "p.html", &page), 0);
  const std::string nom = NomProvisoire();
  ASSERT_EQ(::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(page.Fichier())).c_str(),
                     repertoire->Numero(), nom.c_str(), AT_SYMLINK_FOLLOW),
            0);
  EXPECT_EQ(RetirerRestes(repertoire->Numero()), 0);
  EXPECT_EQ(::fstatat(repertoire->Numero(), nom.c_str(), &etat, AT_SYMLINK_NOFOLLOW), 0);
  ::unlinkat(repertoire->Numero(), nom.c_str(), 0);
}

// A stage that fails ends its file's run as it ends the one-file program's,
// the reader too where it waits for bytes that never come (a named pipe
// nobody opens for writing, behind a page on a full disk), and the pipeline
// then converts the next file as if nothing had happened.
TEST(PipelinePermanent, LaPremiereDefaillanceTermineLeFichierEtPasLePipeline) {
  essai::RegistreTemporaire registre;
  essai::RepertoireTemporaire dossier;
  const std::string binaires = QUELVAR_REPERTOIRE_BINAIRES;
  ASSERT_EQ(essai::Executer(binaires + "/enregistreur",
                            {binaires + "/enregistreur", binaires + "/Oustrane.so"},
                            dossier.chemin().string())
                .code,
            0);
  PipelinePermanent pipeline(ServicesFils::Systeme());
  ASSERT_EQ(pipeline.Demarrer(), "");
  // One file: its three stages, to their end, or the process ends after a
  // generous deadline (a safety net, never a measure).
  const auto executer = [&](ParametresFil& lecture, ParametresFil& ecriture,
                            ParametresTraitement& traitement) {
    auto fin =
        std::async(std::launch::async, [&] { pipeline.Executer(lecture, ecriture, traitement); });
    if (fin.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
      ADD_FAILURE() << "a stage waits forever";
      std::_Exit(1);
    }
  };

  const std::string tube = dossier / "tube.h";
  ASSERT_EQ(::mkfifo(tube.c_str(), 0600), 0);
  {
    ParametresFil lecture(tube, &pipeline.Source());
    ParametresFil ecriture("/dev/full", &pipeline.Html());
    ecriture.ouvert = Descripteur(::open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(ecriture.ouvert.Valide());
    ParametresTraitement traitement(&lecture, &ecriture);
    executer(lecture, ecriture, traitement);
    EXPECT_EQ(lecture.echec, "");
    EXPECT_EQ(traitement.echec, "");
    EXPECT_NE(ecriture.echec.find("No space left on device"), std::string::npos) << ecriture.echec;
  }

  const std::string source = dossier / "s.h";
  const std::string page = dossier / "s.h.html";
  essai::EcrireFichier(source, "int x;\n");
  ParametresFil lecture(source, &pipeline.Source());
  ParametresFil ecriture(page, &pipeline.Html());
  ecriture.ouvert = Descripteur(::open(page.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  ParametresTraitement traitement(&lecture, &ecriture);
  executer(lecture, ecriture, traitement);
  EXPECT_EQ(lecture.echec + traitement.echec + ecriture.echec, "");
  EXPECT_NE(essai::LireFichier(page).find("<pre>\r\n<font color=#ff6633>int</font> x;\r\n"),
            std::string::npos)
      << essai::LireFichier(page);
}

// The real calls; each thread notes, as it starts, the processors it may
// run on.
class FilsObserves : public ServicesFils {
 public:
  HANDLE CreerSuspendu(LPTHREAD_START_ROUTINE routine, LPVOID parametre) override {
    std::lock_guard<std::mutex> verrou(mutex_);
    departs_.push_back(std::make_unique<Depart>(Depart{routine, parametre, this, {}}));
    return ServicesFils::Systeme().CreerSuspendu(Partir, departs_.back().get());
  }
  bool Reprendre(HANDLE fil) override { return ServicesFils::Systeme().Reprendre(fil); }
  bool AttendreTous(const HANDLE* fils, DWORD nombre) override {
    return ServicesFils::Systeme().AttendreTous(fils, nombre);
  }
  void Fermer(HANDLE fil) override { ServicesFils::Systeme().Fermer(fil); }

  // Once `nombre` threads have started: what each one noted, in the order
  // they were made.
  std::vector<cpu_set_t> Vus(size_t nombre) {
    std::unique_lock<std::mutex> verrou(mutex_);
    partis_change_.wait(verrou, [&] { return partis_ >= nombre; });
    std::vector<cpu_set_t> vus;
    for (const auto& depart : departs_) vus.push_back(depart->vu);
    return vus;
  }

 private:
  struct Depart {
    LPTHREAD_START_ROUTINE routine;
    LPVOID parametre;
    FilsObserves* fils;
    cpu_set_t vu;
  };
  static DWORD WINAPI Partir(LPVOID parametre) {
    Depart& depart = *static_cast<Depart*>(parametre);
    {
      std::lock_guard<std::mutex> verrou(depart.fils->mutex_);
      CPU_ZERO(&depart.vu);
      pthread_getaffinity_np(pthread_self(), sizeof depart.vu, &depart.vu);
      ++depart.fils->partis_;
    }
    depart.fils->partis_change_.notify_all();
    return depart.routine(depart.parametre);
  }

  std::mutex mutex_;
  std::condition_variable partis_change_;
  std::vector<std::unique_ptr<Depart>> departs_;
  size_t partis_ = 0;
};

// The one processor of `ensemble`, or -1.
int Seul(const cpu_set_t& ensemble) {
  if (CPU_COUNT(&ensemble) != 1) return -1;
  for (int i = 0; i < CPU_SETSIZE; ++i) {
    if (CPU_ISSET(i, &ensemble)) return i;
  }
  return -1;
}

// Each pipeline's three threads start on one processor, and two pipelines
// on two: the one-file program's placement, per pipeline. Where nothing is
// placed (PLATEFORME_SANS, one processor), they keep the process's.
TEST(PipelinePermanent, SesTroisFilsSurUnProcesseurEtChaquePipelineSurLeSien) {
  cpu_set_t permis;
  CPU_ZERO(&permis);
  ASSERT_EQ(sched_getaffinity(0, sizeof permis, &permis), 0);
  const bool places =
      plateforme::noyau::LireReglages(std::getenv(plateforme::noyau::kVariable)).placement &&
      CPU_COUNT(&permis) >= 2;
  FilsObserves fils;
  PipelinePermanent un(fils), deux(fils);
  ASSERT_EQ(un.Demarrer(), "");
  ASSERT_EQ(deux.Demarrer(), "");
  const std::vector<cpu_set_t> vus = fils.Vus(6);
  ASSERT_EQ(vus.size(), 6u);
  for (size_t i = 0; i < vus.size(); ++i) {
    SCOPED_TRACE(i);
    if (places) {
      EXPECT_GE(Seul(vus[i]), 0);
      EXPECT_EQ(Seul(vus[i]), Seul(vus[i / 3 * 3]));
    } else {
      EXPECT_TRUE(CPU_EQUAL(&vus[i], &permis));
    }
  }
  if (places) {
    EXPECT_NE(Seul(vus[0]), Seul(vus[3]));
  }
}

}  // namespace
