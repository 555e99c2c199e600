/*
 * Pointing a loaded module's import at a stand-in, to make a system
 * service fail or to see how the module calls it. Windows only.
 */
#ifndef TAVRO_IMPORT_PATCH_H
#define TAVRO_IMPORT_PATCH_H

namespace tavro {

/* Points the module's import of dll!function at replacement; returns what
   it pointed at before, or nullptr when the module does not import it. */
void *patch_import(void *image, const char *dll, const char *function, void *replacement);

} // namespace tavro

#endif
