// How a module name given to LoadLibraryA or GetModuleHandleA is matched
// against file names, and the paths it is matched against. The components were written for a
// platform where modules end in ".dll"; here they end in ".so", so both spellings name the same
// module, and names compare without regard to ASCII case.
#ifndef PLATEFORME_MODULES_NOMS_MODULE_H_
#define PLATEFORME_MODULES_NOMS_MODULE_H_

#include <string>
#include <string_view>
#include <vector>

namespace plateforme::modules {

// The file names (or paths) that `nom` stands for, in the order they are
// tried: a name without extension gets ".dll" (so also ".so"), a name ending
// in ".dll" also stands for the same name ending in ".so", and a trailing
// "." means "no extension, add none".
std::vector<std::string> NomsCandidats(std::string_view nom);

// True when a and b are equal without regard to ASCII case.
bool EgauxSansCasse(std::string_view a, std::string_view b);

// The last component of a path ("/a/b.so" gives "b.so").
std::string_view NomFichier(std::string_view chemin);

// `chemin` made absolute against the current directory and normalised; an
// absolute or empty path, or one that cannot be resolved, is given back as
// it is.
std::string CheminAbsolu(const std::string& chemin);

// The absolute path of the running executable; "" when it cannot be read.
std::string CheminExecutable();

}  // namespace plateforme::modules

#endif  // PLATEFORME_MODULES_NOMS_MODULE_H_
