// DllRegisterServer and DllUnregisterServer of the built Ecritures.so, in a
// registry of the test's own, read back through the registry calls; then
// the registration host and the component runtime finding its two classes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ecritures/composant/ModuleEcritures.h"
#include "plateforme/registre_magasin.h"
#include "server/LectureRegistre.h"
#include "server/enregistrement/ServeurCharge.h"
#include "shared/contrat.h"
#include "support/CopieEnEtat.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"
#include "support/VariableTemporaire.h"

namespace essai {
namespace {

// The server's two classes, in the order they are registered.
struct Classe {
  std::string clsid;
  std::string vip;  // version-independent ProgID
  std::string progid;
  std::string nom;  // in Windows-1252 bytes, as Oustrane's friendly names are
};
const Classe kTraduction = {"{9132D136-297A-48CE-B71C-85B7E713190D}",
                            "Composant.Externe.Trad.Unicode.HTML",
                            "Composant.Externe.Trad.Unicode.HTML.1",
                            "Composant externe de traduction de caract\xE8re Unicode en HTML"};
const Classe kValidation = {"{245FC7B0-0A9F-4394-A171-66F59619D1EA}",
                            "Composant.Externe.ValidationMotsCles.Cpp23",
                            "Composant.Externe.ValidationMotsCles.Cpp23.1",
                            "Composant externe de validation de mots cl\xE9s C++23"};
// The six top-level keys of Oustrane's two components.
const std::vector<std::string> kRacinesOustrane = {"CLSID\\{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}",
                                                   "Composant.Interne.ValidationMotsCles",
                                                   "Composant.Interne.ValidationMotsCles.1",
                                                   "CLSID\\{2780ACD9-1CC9-4691-A8E7-191B2DA7DB41}",
                                                   "Composant.Interne.Trad.ASCII.HTML",
                                                   "Composant.Interne.Trad.ASCII.HTML.1"};

// Every key and value under the given top-level keys.
std::map<std::string, std::vector<Valeur>> Instantane(const std::vector<std::string>& racines) {
  std::map<std::string, std::vector<Valeur>> tout;
  for (const std::string& racine : racines) {
    for (const std::string& cle : Arborescence(racine)) tout[cle] = Valeurs(cle);
  }
  return tout;
}

std::map<std::string, std::vector<Valeur>> InstantaneEcritures() {
  return Instantane({"CLSID\\" + kTraduction.clsid, kTraduction.vip, kTraduction.progid,
                     "CLSID\\" + kValidation.clsid, kValidation.vip, kValidation.progid});
}

// The one default string value a registration key holds.
std::vector<Valeur> Defaut(const std::string& texte) {
  return {Valeur{"", REG_SZ, texte + std::string(1, '\0')}};
}

class EnregistrementEcritures : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module.Pret()); }
  RegistreTemporaire registre;
  ModuleEcritures module;
};

TEST_F(EnregistrementEcritures, EcritNeufClesParClasseChacuneAvecSaValeurParDefaut) {
  ASSERT_EQ(module.Enregistrer(), S_OK);
  std::map<std::string, std::vector<Valeur>> attendu;
  for (const Classe& k : {kTraduction, kValidation}) {
    const std::string c = "CLSID\\" + k.clsid;
    attendu.insert(
        {{c, Defaut(k.nom)},
         {c + "\\InprocServer32", Defaut(std::filesystem::canonical(kEcritures).string())},
         {c + "\\ProgID", Defaut(k.progid)},
         {c + "\\VersionIndependentProgID", Defaut(k.vip)},
         {k.vip, Defaut(k.nom)},
         {k.vip + "\\CLSID", Defaut(k.clsid)},
         {k.vip + "\\CurVer", Defaut(k.progid)},
         {k.progid, Defaut(k.nom)},
         {k.progid + "\\CLSID", Defaut(k.clsid)}});
  }
  ASSERT_EQ(attendu.size(), 18u);
  EXPECT_EQ(InstantaneEcritures(), attendu);
  // Registering again leaves the same keys.
  ASSERT_EQ(module.Enregistrer(), S_OK);
  EXPECT_EQ(InstantaneEcritures(), attendu);
  EXPECT_EQ(Instantane(kRacinesOustrane).size(), 0u) << "none of Oustrane's keys written";
}

TEST_F(EnregistrementEcritures, LeDesenregistrementOteSesClesEtLaisseCellesDOustrane) {
  ServeurCharge oustrane;
  ASSERT_TRUE(oustrane.Pret());
  ASSERT_EQ(oustrane.Enregistrer(), S_OK);
  const auto avant = Instantane(kRacinesOustrane);
  ASSERT_EQ(avant.size(), 18u);

  ASSERT_EQ(module.Enregistrer(), S_OK);
  EXPECT_EQ(Instantane(kRacinesOustrane), avant) << "Oustrane's keys stay its eighteen";
  ASSERT_EQ(module.Desenregistrer(), S_OK);
  EXPECT_TRUE(InstantaneEcritures().empty());
  EXPECT_EQ(Instantane(kRacinesOustrane), avant);
  EXPECT_TRUE(CleExiste("CLSID"));

  // Nothing left to remove: the first missing key is a failure, and
  // Oustrane's keys are still left alone.
  EXPECT_EQ(module.Desenregistrer(), E_FAIL);
  EXPECT_EQ(Instantane(kRacinesOustrane), avant);
}

// A store that refuses one operation after a number of calls: the step that
// fails ends the sequence, the earlier keys written.
TEST_F(EnregistrementEcritures, UneEtapeEchoueeTermineLEnregistrementParEFail) {
  using plateforme::OperationMagasin;
  struct Cas {
    const char* quoi;
    OperationMagasin operation;
    int apres;
    size_t cles;  // keys left behind
  };
  const Cas cas[] = {
      {"first key", OperationMagasin::Creer, 0, 0},
      {"first value", OperationMagasin::EcrireValeur, 0, 1},
      {"InprocServer32 path", OperationMagasin::EcrireValeur, 1, 2},
      {"CurVer key", OperationMagasin::Creer, 6, 6},
      {"last value of the first class", OperationMagasin::EcrireValeur, 8, 9},
      {"first key of the second class", OperationMagasin::Creer, 9, 9},
      {"last value", OperationMagasin::EcrireValeur, 17, 18},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    auto magasin =
        std::make_shared<plateforme::MagasinDefaillant>(plateforme::CreerMagasinMemoire());
    magasin->FaireEchouer(c.operation, ERROR_ACCESS_DENIED, c.apres);
    plateforme::MagasinInstalle installe(magasin);
    EXPECT_EQ(module.Enregistrer(), E_FAIL);
    EXPECT_EQ(magasin->Appels(c.operation), c.apres + 1) << "no step after the failed one";
    magasin->Retablir(c.operation);
    EXPECT_EQ(InstantaneEcritures().size(), c.cles);
  }
}

TEST(EnregistrementEcrituresSansRegistre, UnRegistreQuOnNePeutEcrireDonneEFail) {
  RepertoireTemporaire repertoire;
  // A registry path below a plain file: no one, root included, can create it.
  std::ofstream(repertoire / "fichier") << "x";
  VariableTemporaire registre("PLATEFORME_REGISTRE",
                              (repertoire / "fichier/registre.sqlite").c_str());
  ModuleEcritures module;
  ASSERT_TRUE(module.Pret());
  EXPECT_EQ(module.Enregistrer(), E_FAIL);
  EXPECT_EQ(module.Desenregistrer(), E_FAIL);
}

// The path comes from an address inside the module, not from its name: the
// original is loaded too, and a look-up by name would find it.
TEST(EnregistrementEcrituresCopie, UneCopieRenommeeDansUnLongCheminEnregistreSonFichier) {
  RegistreTemporaire registre;
  RepertoireTemporaire repertoire;
  const std::filesystem::path copie =
      CopieDansUnLongChemin(repertoire.chemin(), kEcritures, "Ecritures-copie.so");
  ASSERT_GT(copie.string().size(), 700u);

  ModuleEcritures original;
  ModuleEcritures renomme(copie.string());
  ASSERT_TRUE(renomme.Pret());
  ASSERT_EQ(renomme.Enregistrer(), S_OK);
  EXPECT_EQ(ValeurParDefaut("CLSID\\" + kTraduction.clsid + "\\InprocServer32"),
            std::filesystem::canonical(copie).string() + std::string(1, '\0'));
}

const std::string kEnregistreur = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/enregistreur";

// Runs the registration host from the build directory, where the servers
// lie; its exit status, standard output and error appended to *sortie.
int Enregistreur(const std::string& arguments, std::string* sortie) {
  const std::string commande = "cd " + PourLeShell(QUELVAR_REPERTOIRE_BINAIRES) + " && " +
                               PourLeShell(kEnregistreur) + " " + arguments + " 2>&1";
  FILE* flux = popen(commande.c_str(), "r");
  if (flux == nullptr) return -1;
  std::array<char, 512> morceau;
  size_t n;
  while ((n = fread(morceau.data(), 1, morceau.size(), flux)) > 0)
    sortie->append(morceau.data(), n);
  const int etat = pclose(flux);
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
}

TEST(EnregistrementEcrituresHote, EnregistreParLHoteLeTraducteurEstCreeParLeRuntime) {
  RegistreTemporaire registre;
  std::string sortie;
  ASSERT_EQ(Enregistreur("Ecritures.so", &sortie), 0) << sortie;

  ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
  void* p = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TraductionUnicodeHtml, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ITraductionUnicodeHtml, &p),
            S_OK);
  auto* traduction = static_cast<ITraductionUnicodeHtml*>(p);
  for (const auto& [point, texte] :
       {std::pair<DWORD, std::string>{0xE9, "&eacute;"}, {0x1F600, "&#128512;"}, {'<', "&lt;"}}) {
    TexteHtml t{};
    EXPECT_EQ(traduction->Traduire(point, &t), S_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t.caracteres), t.longueur), texte);
  }
  EXPECT_EQ(traduction->Release(), 0u);
  p = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ValidationMotsClesCpp23, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IValidationMotsCles, &p),
            S_OK);
  auto* validation = static_cast<IValidationMotsCles*>(p);
  for (const auto& [mot, attendu] : {std::pair<const char*, BYTE>{"constexpr", 1}, {"std", 0}}) {
    BYTE trouve = 0;
    EXPECT_EQ(validation->EstMotCle(mot, &trouve), S_OK);
    EXPECT_EQ(trouve, attendu) << mot;
  }
  EXPECT_EQ(validation->Release(), 0u);
  // The server stands alone: Oustrane's classes were not registered.
  p = nullptr;
  EXPECT_EQ(
      CoCreateInstance(CLSID_TraductionAsciiHtml, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
      REGDB_E_CLASSNOTREG);
  CoUninitialize();

  ASSERT_EQ(Enregistreur("-u Ecritures.so", &sortie), 0) << sortie;
  ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
  for (const CLSID* clsid : {&CLSID_TraductionUnicodeHtml, &CLSID_ValidationMotsClesCpp23}) {
    EXPECT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
              REGDB_E_CLASSNOTREG);
  }
  CoUninitialize();
}

// The runtime's trust checks hold for this server as for any: a copy its
// group could change is neither registered by the host nor, once
// registered and then opened to its group, loaded.
TEST(EnregistrementEcrituresHote, UneCopieQueDAutresPeuventEcrireEstRefusee) {
  RegistreTemporaire registre;
  RepertoireTemporaire dossier;
  const std::string ouverte =
      CopierEnEtat(kEcritures, dossier.chemin(), "ouverte.so", EtatCopie{0775, 0755});
  std::string sortie;
  EXPECT_EQ(Enregistreur(PourLeShell(ouverte), &sortie), 2) << sortie;
  EXPECT_TRUE(InstantaneEcritures().empty());

  RepertoireTemporaire autre;
  const std::string copie = CopierEnEtat(kEcritures, autre.chemin(), "copie.so", EtatCopie{});
  ASSERT_EQ(Enregistreur(PourLeShell(copie), &sortie), 0) << sortie;
  ASSERT_EQ(chmod(copie.c_str(), 0775), 0);
  ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
  void* p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_TraductionUnicodeHtml, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IUnknown, &p),
            HRESULT_FROM_WIN32(ERROR_UNTRUSTED_MOUNT_POINT));
  EXPECT_EQ(p, nullptr);
  CoUninitialize();
}

}  // namespace
}  // namespace essai
