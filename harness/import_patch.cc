/*
 * Swaps one slot of a loaded image's import table, making it writable for the store and then
 * putting back the protection it had.
 */
#include "harness/import_patch.h"

#include <windows.h>

#include "hostlib/pe.h"

namespace tavro {

void *patch_import(void *image, const char *dll, const char *function, void *replacement)
{
	void **slot = import_slot(image, dll, function);
	if (!slot)
		return nullptr;
	DWORD old;
	VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
	void *before = *slot;
	*slot = replacement;
	VirtualProtect(slot, sizeof *slot, old, &old);
	return before;
}

} // namespace tavro
