// The SafeSEH table of a 32-bit tool that calls the DLL through the
// harness's probe (tavro-conform.exe): the probe's SEH frame names
// tavro_probe_seh (harness/probe_seh.cc), the one structured exception
// handler in the program, and Windows calls a handler of an image that has
// a load configuration only when its table lists it. The load
// configuration is the program's own, as the C runtime has none: its
// fields to SEHandlerCount (winnt.h's IMAGE_LOAD_CONFIG_DIRECTORY32), all
// zero but the size and the table. GNU ld does not point the image's load
// configuration directory at it; scripts/pe-load-config does, after the
// link (cmake/WindowsImage.cmake).
#include <windows.h>

#include <cstddef>

static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerTable) == 64);
static_assert(sizeof(IMAGE_LOAD_CONFIG_DIRECTORY32) == 72);

asm(".section .rdata,\"dr\"\n"
    ".p2align 2\n"
    ".globl __load_config_used\n"
    "__load_config_used:\n"
    ".long 72\n"                   // Size
    ".fill 60, 1, 0\n"             // TimeDateStamp to SecurityCookie
    ".long tavro_safe_handlers\n"  // SEHandlerTable
    ".long 1\n"                    // SEHandlerCount
    // The handlers' addresses, relative to the image, in ascending order.
    "tavro_safe_handlers:\n"
    ".rva _tavro_probe_seh\n"
    ".text\n");
