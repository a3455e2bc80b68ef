// Loading a library at run time: LoadLibraryA / GetProcAddress / FreeLibrary
// on Windows, dlopen / dlsym / dlclose elsewhere.
#ifndef PICT_MODULE_H
#define PICT_MODULE_H

#include <cstddef>

// The platform's file name for a library known by its Windows name:
// "QVKRN11N.DLL" stays as it is on Windows and becomes "libQVKRN11N.so"
// elsewhere. Writes a zero-terminated name; false when it does not fit.
bool PictModuleFileName(const char* windowsName, char* out, size_t outSize);

// Loads the named library from the folder that holds the module containing
// anchor (a function or object of the caller's own module), never from the
// current folder or a search path. Null on failure.
void* PictModuleLoadBeside(const void* anchor, const char* windowsName);

void* PictModuleSymbol(void* module, const char* name);
void PictModuleFree(void* module);

#endif
