// The registration host registers the server in a child process; the
// component runtime then finds both classes by identifier in this one.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "plateforme/com.h"
#include "shared/contrat.h"
#include "support/RepertoireTemporaire.h"
#include "support/Shell.h"

namespace essai {
namespace {

const std::string kEnregistreur = std::string(QUELVAR_REPERTOIRE_BINAIRES) + "/enregistreur";

// code stays -1 when the command could not be started or did not end by a normal exit, a value no
// exit status can take.
struct Resultat {
  int code = -1;
  std::string sortie;  // standard output and error together
};

// Runs the host from the build directory, where the server lies, with
// environment settings put in front.
Resultat Lancer(const std::string& arguments, const std::string& environnement = "") {
  Resultat r;
  // The change of folder lets the relative name "Oustrane.so" be found. The settings stand right
  // before the program so that the shell passes them to it alone; arguments stays unquoted so that
  // "-u Oustrane.so" splits into two words.
  const std::string commande = "cd " + PourLeShell(QUELVAR_REPERTOIRE_BINAIRES) + " && " +
                               environnement + " " + PourLeShell(kEnregistreur) + " " + arguments +
                               " 2>&1";
  FILE* flux = popen(commande.c_str(), "r");
  if (flux == nullptr) return r;
  std::array<char, 512> morceau;
  size_t n;
  // Read to the end before pclose, or a host with much to print could be cut off. The count n is
  // needed because the block has no terminating zero.
  while ((n = fread(morceau.data(), 1, morceau.size(), flux)) > 0)
    r.sortie.append(morceau.data(), n);
  const int etat = pclose(flux);
  r.code = WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  return r;
}

class Enregistreur : public testing::Test {
 protected:
  void SetUp() override {
    // Without this check a missing host would appear only as a failing shell command.
    if (!std::ifstream(kEnregistreur)) FAIL() << kEnregistreur << " is missing from the build tree";
  }
};

TEST_F(Enregistreur, EnregistreSiBienQueLesDeuxClassesSeCreentParIdentifiant) {
  // Must be in place before the child starts, since the child writes the entries and this process
  // looks them up.
  RegistreTemporaire registre;
  const Resultat r = Lancer("Oustrane.so");
  ASSERT_EQ(r.code, 0) << r.sortie;

  // Tested with >= 0 because S_FALSE, for a thread already initialised, is a success too.
  ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
  void* p = nullptr;
  ASSERT_EQ(
      CoCreateInstance(CLSID_ValidationMotsCles, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
      S_OK);
  void* q = nullptr;
  ASSERT_EQ(static_cast<IUnknown*>(p)->QueryInterface(IID_IValidationMotsCles, &q), S_OK);
  // q holds a reference of its own, so the first one can go; the final Release returning 0 then
  // shows that none was left over.
  static_cast<IUnknown*>(p)->Release();
  auto* validation = static_cast<IValidationMotsCles*>(q);
  BYTE trouve = 0;
  EXPECT_EQ(validation->EstMotCle("namespace", &trouve), S_OK);
  EXPECT_EQ(trouve, 1);
  EXPECT_EQ(validation->Release(), 0u);

  p = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_TraductionAsciiHtml, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ITraductionAsciiHtml, &p),
            S_OK);
  auto* traduction = static_cast<ITraductionAsciiHtml*>(p);
  TexteHtml texte{};
  EXPECT_EQ(traduction->Traduire(0xAB, &texte), S_OK);
  // The text is cut by longueur, not by a terminating zero: byte 0xAB gives the seven bytes of
  // "&laquo;".
  EXPECT_EQ(std::string(reinterpret_cast<char*>(texte.caracteres), texte.longueur), "&laquo;");
  EXPECT_EQ(traduction->Release(), 0u);
  CoUninitialize();

  const Resultat u = Lancer("-u Oustrane.so");
  EXPECT_EQ(u.code, 0) << u.sortie;
  ASSERT_GE(CoInitializeEx(nullptr, COINIT_MULTITHREADED), 0);
  // Creation has to fail now that the second run of the host has removed the entries.
  p = nullptr;
  EXPECT_EQ(
      CoCreateInstance(CLSID_ValidationMotsCles, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &p),
      REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

TEST_F(Enregistreur, LeDitEtSortAvecUnQuandLeRegistreNePeutEtreEcrit) {
  RepertoireTemporaire repertoire;
  std::ofstream(repertoire / "fichier") << "x";
  const Resultat r = Lancer(
      "Oustrane.so", "PLATEFORME_REGISTRE=" + PourLeShell(repertoire / "fichier/registre.sqlite"));
  EXPECT_EQ(r.code, 1) << r.sortie;
  // 80004005 is E_FAIL in hexadecimal: the host prints the server's result and turns it into exit
  // code 1.
  EXPECT_NE(r.sortie.find("80004005"), std::string::npos) << r.sortie;
}

}  // namespace
}  // namespace essai
