// The module-wide objects of the server, built in one fixed order when the
// module is loaded (keyword list, registration texts, byte table, module
// counter, path separator) and destroyed in the reverse order when it is
// unloaded, whatever order the linker gives the source files.
//
// Each object is a function-local static of its own class: the load-time
// initialiser of this module calls them in that order, and the exit handler
// that each registers on construction destroys it, last built first.
#ifndef SERVER_OBJETS_MODULE_H_
#define SERVER_OBJETS_MODULE_H_

// True once every module-wide object was built. False only when memory ran
// out at load: the exports then answer E_OUTOFMEMORY instead of running on
// missing data.
bool ObjetsModulePrets();

#endif  // SERVER_OBJETS_MODULE_H_
