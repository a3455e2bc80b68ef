// Loading a library at run time: LoadLibraryA / GetProcAddress / FreeLibrary
// on Windows, dlopen / dlsym / dlclose elsewhere.
#ifndef PICT_MODULE_H
#define PICT_MODULE_H

#include <cstddef>

// The platform's file name for a library known by its Windows name:
// "QVKRN11N.DLL" stays as it is on Windows and becomes "libQVKRN11N.so"
// elsewhere ("libQVKRN11N.dylib" on macOS). The name may lead into a folder
// below ("sub/QVKRN11N.DLL"); an absolute name or one holding ".." or ":"
// is refused. Writes a zero-terminated name; false when refused or when it
// does not fit.
bool PictModuleFileName(const char* windowsName, char* out, size_t outSize);

// Loads the named library from the folder that holds the module containing
// anchor (a function or object of the caller's own module), never from the
// current folder or a search path. The module's own path must be known
// as an absolute one (the main program's is taken from /proc/self/exe on
// Linux); a module loaded under a relative path finds nothing. Null on
// failure.
void* PictModuleLoadBeside(const void* anchor, const char* windowsName);

void* PictModuleSymbol(void* module, const char* name);
void PictModuleFree(void* module);

#endif
