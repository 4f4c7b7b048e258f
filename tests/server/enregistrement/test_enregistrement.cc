// DllRegisterServer and DllUnregisterServer of the built server, in a
// registry of the test's own, read back through the registry calls.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ServeurCharge.h"
#include "bibliothèques/src/registry.h"
#include "plateforme/registre_magasin.h"
#include "server/LectureRegistre.h"
#include "support/RepertoireTemporaire.h"
#include "support/VariableTemporaire.h"

namespace essai {
namespace {

// The expected texts are spelled out here rather than read from the server, so a changed
// identifier or name there shows up as a failed comparison. The braces belong to the identifiers,
// since this is the text used in key names.
const std::string kClsidValidation = "{6EEE9B9D-DB12-4556-AAD3-F1278EF4A449}";
const std::string kClsidTraduction = "{2780ACD9-1CC9-4691-A8E7-191B2DA7DB41}";
const std::string kVipValidation = "Composant.Interne.ValidationMotsCles";
const std::string kVipTraduction = "Composant.Interne.Trad.ASCII.HTML";
// \xE9 and \xE0 are single bytes, so the names are compared as one-byte-per-letter text. Each
// escape ends where it does because the next character is not a hexadecimal digit; a letter from a
// to f placed after one would be swallowed by it.
const std::string kNomValidation = "Composant interne de validation de mots cl\xE9s";
const std::string kNomTraduction =
    "Composant interne de traduction de ASCII \xE0 m\xE9tacaract\xE8re HTML";

// The nine keys of one component with the text of their default value,
// except InprocServer32 whose path the tests check apart.
std::map<std::string, std::string> ClesAttendues(const std::string& clsid, const std::string& nom,
                                                 const std::string& vip) {
  // The versioned name is the version-independent one plus ".1", and it is also what both ProgID
  // and CurVer must hold.
  const std::string progId = vip + ".1";
  const std::string c = "CLSID\\" + clsid;
  // Four keys lie in the class tree, three under the version-independent name and two under the
  // versioned one: 4 + 3 + 2 = 9. The empty text for InprocServer32 only marks the key as
  // expected; it is not compared.
  return {{c, nom},
          {c + "\\InprocServer32", ""},
          {c + "\\ProgID", progId},
          {c + "\\VersionIndependentProgID", vip},
          {vip, nom},
          {vip + "\\CLSID", clsid},
          {vip + "\\CurVer", progId},
          {progId, nom},
          {progId + "\\CLSID", clsid}};
}

// Every key and value under the six top-level keys of the two components.
std::map<std::string, std::vector<Valeur>> Instantane() {
  // Indexed by full key path, so two snapshots can be compared with == whatever order the keys
  // were read in.
  std::map<std::string, std::vector<Valeur>> tout;
  for (const std::string& racine :
       {"CLSID\\" + kClsidValidation, kVipValidation, kVipValidation + ".1",
        "CLSID\\" + kClsidTraduction, kVipTraduction, kVipTraduction + ".1"}) {
    // A key without values still gets an entry, with an empty list, so a stray key changes the
    // size of the snapshot. A root that does not exist adds nothing, which lets a test ask for an
    // empty snapshot after unregistration.
    for (const std::string& cle : Arborescence(racine)) tout[cle] = Valeurs(cle);
  }
  return tout;
}

// The path stored in an InprocServer32 key, without its terminating zero.
std::string CheminEnregistre(const std::string& clsid) {
  const auto donnees = ValeurParDefaut("CLSID\\" + clsid + "\\InprocServer32");
  // An absent value, an empty one and one lacking its terminating zero all give "", which no valid
  // path can equal.
  if (!donnees || donnees->empty() || donnees->back() != '\0') return "";
  return donnees->substr(0, donnees->size() - 1);
}

// Members are destroyed in reverse order, so the module is unloaded before the test's registry
// goes away. Keep registre declared ahead of serveur.
class EnregistrementOustrane : public testing::Test {
 protected:
  // A fatal failure here skips the test body, which would otherwise call through null entry
  // points.
  void SetUp() override { ASSERT_TRUE(serveur.Pret()); }
  RegistreTemporaire registre;
  ServeurCharge serveur;
};

TEST_F(EnregistrementOustrane, EcritDixHuitClesChacuneAvecSaValeurParDefaut) {
  ASSERT_EQ(serveur.Enregistrer(), S_OK);
  const auto tout = Instantane();
  // Two components of nine keys each. The exact size catches keys that the look-ups below would
  // not ask for.
  EXPECT_EQ(tout.size(), 18u);
  for (const auto& [clsid, nom, vip] :
       {std::tuple{kClsidValidation, kNomValidation, kVipValidation},
        std::tuple{kClsidTraduction, kNomTraduction, kVipTraduction}}) {
    for (const auto& [cle, texte] : ClesAttendues(clsid, nom, vip)) {
      const auto v = tout.find(cle);
      ASSERT_NE(v, tout.end()) << cle;
      ASSERT_EQ(v->second.size(), 1u) << cle << ": one value, no ThreadingModel";
      EXPECT_EQ(v->second[0].nom, "") << cle;
      EXPECT_EQ(v->second[0].type, REG_SZ) << cle;
      if (cle.ends_with("InprocServer32")) continue;
      // The stored data include the terminating zero, so the 44-byte validator name is kept as 45
      // bytes.
      EXPECT_EQ(v->second[0].donnees, texte + '\0') << cle;
    }
    const std::string chemin = CheminEnregistre(clsid);
    ASSERT_FALSE(chemin.empty());
    EXPECT_EQ(chemin.front(), '/');
    // Compares the files and not the spelling of their paths, so a symbolic link in the build path
    // does no harm.
    EXPECT_TRUE(std::filesystem::equivalent(chemin, kOustrane)) << chemin;
  }
  // Guards the constants above: typed as UTF-8, each accented letter would take two bytes and the
  // sizes would grow.
  EXPECT_EQ(kNomValidation.size(), 44u);
  EXPECT_EQ(kNomTraduction.size(), 61u);
}

// A second registration finds every key in place and must overwrite rather than refuse or add.
TEST_F(EnregistrementOustrane, EnregistrerDeNouveauReecritLesMemesEntrees) {
  ASSERT_EQ(serveur.Enregistrer(), S_OK);
  const auto avant = Instantane();
  ASSERT_EQ(serveur.Enregistrer(), S_OK);
  EXPECT_EQ(Instantane(), avant);
}

TEST_F(EnregistrementOustrane, DesenregistrerOteLesSixArborescencesEtLesAjoutsEtrangers) {
  ASSERT_EQ(serveur.Enregistrer(), S_OK);
  // Two foreign additions are placed inside the component trees, a subkey two levels below the
  // class key and a second value beside the default one. The third entry is a neighbouring class,
  // which must survive because only the component's own key under CLSID may be removed.
  ASSERT_TRUE(CreerCle("CLSID\\" + kClsidValidation + "\\InprocServer32\\Ajout", "Profond", "x"));
  ASSERT_TRUE(ModifierCle(kVipTraduction, "Autre", "y"));
  ASSERT_TRUE(CreerCle("CLSID\\{00000000-0000-0000-0000-000000000001}", "", "voisin"));
  ASSERT_EQ(serveur.Desenregistrer(), S_OK);
  EXPECT_TRUE(Instantane().empty());
  EXPECT_TRUE(CleExiste("CLSID\\{00000000-0000-0000-0000-000000000001}"));
}

TEST_F(EnregistrementOustrane, DesenregistrerSansLeValidateurEchoueAussitot) {
  ASSERT_EQ(serveur.Enregistrer(), S_OK);
  for (const std::string& cle :
       {"CLSID\\" + kClsidValidation, kVipValidation, kVipValidation + ".1"}) {
    // Removed directly from the registry and not through the server, so that only the translator's
    // nine keys remain.
    SupprimerArborescence(HKEY_CLASSES_ROOT, cle);
  }
  const auto avant = Instantane();
  EXPECT_EQ(avant.size(), 9u);
  EXPECT_EQ(serveur.Desenregistrer(), E_FAIL);
  // The missing validator key ends the sequence at its first step, so the translator's keys are
  // left exactly as they were.
  EXPECT_EQ(Instantane(), avant);
}

// Shows the order of removal: the class key goes first, then the version-independent name, whose
// absence stops the work before the versioned name. The translator keeps its 4 + 3 + 2 keys.
TEST_F(EnregistrementOustrane, ProgIdManquantArreteApresLaCleDeClasse) {
  ASSERT_EQ(serveur.Enregistrer(), S_OK);
  SupprimerArborescence(HKEY_CLASSES_ROOT, kVipValidation);
  EXPECT_EQ(serveur.Desenregistrer(), E_FAIL);
  EXPECT_FALSE(CleExiste("CLSID\\" + kClsidValidation));
  EXPECT_TRUE(CleExiste(kVipValidation + ".1"));
  EXPECT_EQ(Arborescence("CLSID\\" + kClsidTraduction).size(), 4u);
  EXPECT_EQ(Arborescence(kVipTraduction).size(), 3u);
  EXPECT_EQ(Arborescence(kVipTraduction + ".1").size(), 2u);
}

// Missing keys count as a failure, not as work already done.
TEST_F(EnregistrementOustrane, DesenregistrerUnRegistreVideEchoue) {
  EXPECT_EQ(serveur.Desenregistrer(), E_FAIL);
}

// A store that refuses one operation after a number of calls shows each
// step's failure ending the sequence.
TEST_F(EnregistrementOustrane, UneEtapeEchoueeTermineLEnregistrementParEFail) {
  using plateforme::OperationMagasin;
  // apres is the number of calls allowed to succeed before one is refused. A key is created before
  // its value is written, so a refused write leaves its key behind: with apres 0 one key remains,
  // and with apres 8 all nine do.
  struct Cas {
    const char* quoi;
    OperationMagasin operation;
    int apres;
    size_t clesValidation;  // keys of the validator left behind
    bool traduction;        // whether the translator was attempted
  };
  // The validator makes nine value writes (row 3 writes none) and opens one
  // key (row 3).
  const Cas cas[] = {
      {"first value", OperationMagasin::EcrireValeur, 0, 1, false},
      {"InprocServer32 path", OperationMagasin::EcrireValeur, 1, 2, false},
      {"ProgID", OperationMagasin::EcrireValeur, 2, 3, false},
      {"last validator value", OperationMagasin::EcrireValeur, 8, 9, false},
      {"first translator value", OperationMagasin::EcrireValeur, 9, 9, true},
      {"first key", OperationMagasin::Creer, 0, 0, false},
      {"row 3 opening", OperationMagasin::Ouvrir, 0, 2, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.quoi);
    // Each pass has a new, empty store, so neither keys nor call counts carry over from the
    // previous case.
    auto magasin =
        std::make_shared<plateforme::MagasinDefaillant>(plateforme::CreerMagasinMemoire());
    magasin->FaireEchouer(c.operation, ERROR_ACCESS_DENIED, c.apres);
    plateforme::MagasinInstalle installe(magasin);
    EXPECT_EQ(serveur.Enregistrer(), E_FAIL);
    // The successful calls plus the refused one; a larger count would mean that registration went
    // on after the failure.
    EXPECT_EQ(magasin->Appels(c.operation), c.apres + 1) << "no step after the failed one";
    magasin->Retablir(c.operation);  // so that the keys can be read back
    size_t validation = 0;
    for (const auto& [cle, texte] :
         ClesAttendues(kClsidValidation, kNomValidation, kVipValidation)) {
      validation += CleExiste(cle) ? 1 : 0;
    }
    EXPECT_EQ(validation, c.clesValidation);
    // The class key is the translator's first, so its presence alone tells whether that component
    // was reached.
    EXPECT_EQ(CleExiste("CLSID\\" + kClsidTraduction), c.traduction);
  }
}

// Here the store itself cannot be opened, whereas the failing store above refuses single
// operations. Both entry points report the same E_FAIL.
TEST(Enregistrement, UnRegistreQuOnNePeutEcrireDonneEFail) {
  RepertoireTemporaire repertoire;
  // A registry path below a plain file: no one, root included, can create it.
  std::ofstream(repertoire / "fichier") << "x";
  essai::VariableTemporaire registre("PLATEFORME_REGISTRE",
                                     (repertoire / "fichier/registre.sqlite").c_str());
  ServeurCharge serveur;
  ASSERT_TRUE(serveur.Pret());
  EXPECT_EQ(serveur.Enregistrer(), E_FAIL);
  EXPECT_EQ(serveur.Desenregistrer(), E_FAIL);
}

TEST(Enregistrement, UneCopieRenommeeDansUnLongCheminEnregistreSonFichier) {
  RegistreTemporaire registre;
  RepertoireTemporaire repertoire;
  // Six folders of 120 bytes with their separators already make 726 bytes, far beyond a fixed
  // buffer of 260 characters.
  const std::filesystem::path copie =
      CopieDansUnLongChemin(repertoire.chemin(), kOustrane, "Autre.so");
  ASSERT_GT(copie.string().size(), 700u);

  // The original is loaded too, so that a look-up of "Oustrane.dll" by name
  // would find the wrong file.
  ServeurCharge original;
  ServeurCharge renomme(copie.string());
  ASSERT_TRUE(renomme.Pret());
  ASSERT_EQ(renomme.Enregistrer(), S_OK);
  // Compared as text, so a shortened path or that of the original module fails.
  EXPECT_EQ(CheminEnregistre(kClsidValidation), copie.string());
  EXPECT_EQ(CheminEnregistre(kClsidTraduction), copie.string());
}

}  // namespace
}  // namespace essai
