// The DLL's load configuration, which the system's loader reads for Control
// Flow Guard: the DLL links no C runtime, so it carries its own. The linker
// (lld with --guard-cf) writes the guard tables it points at: the functions
// that may be called indirectly (__guard_fids_table), the imports whose
// address is taken, the longjmp targets, and the flags saying which are
// there (__guard_flags). The loader puts its own target check in
// __guard_check_icall_fptr (and, on x64, its dispatcher in
// __guard_dispatch_icall_fptr); until then they point at checks that let
// every call through.
//
// The table lists what lld finds address-taken: the exports, the entry
// routine, and each function an object refers to by its symbol. GNU as
// refers to a function of the same section by its offset in it (or, on
// x64, by no relocation at all), so a callback the 32-bit or x64 code hands
// the system must be in a section of its own, where the symbol is kept:
// errorbox_win32.cc's note_window, for EnumThreadWindows, is an inline
// function for that (tests/image checks that the table lists it).
//
// Written in assembly: a 32-bit field holding the value of a symbol the
// linker defines (GuardFlags) is no constant a C++ initializer can give on a
// 64-bit target. The layout is the one winnt.h gives up to SEHandlerCount
// (checked below), then the guard fields, which this toolchain's headers
// do not have yet.
#include <windows.h>

#include <cstddef>

#if defined(__i386__)
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY32, SEHandlerCount) == 68);
#define TAVRO_LC_SYMBOL(name) "_" #name
#define TAVRO_LC_POINTER ".long"
#define TAVRO_LC_ALIGN "2"
// GlobalFlagsClear to ProcessAffinityMask: ten 32-bit fields.
#define TAVRO_LC_ZEROS ".long 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
#else
static_assert(offsetof(IMAGE_LOAD_CONFIG_DIRECTORY64, SEHandlerCount) == 104);
#define TAVRO_LC_SYMBOL(name) #name
#define TAVRO_LC_POINTER ".quad"
#define TAVRO_LC_ALIGN "3"
// GlobalFlagsClear, GlobalFlagsSet and CriticalSectionDefaultTimeout, the
// six 64-bit fields to ProcessAffinityMask, ProcessHeapFlags.
#define TAVRO_LC_ZEROS ".long 0, 0, 0\n .quad 0, 0, 0, 0, 0, 0\n .long 0\n"
#endif

// The checks in force until the loader replaces them: every target passes.
extern "C" void tavro_guard_check_nop(const void *) {}

#if defined(__x86_64__)
// The dispatcher calls through rax, the target, once checked.
asm(".text\n"
    ".def tavro_guard_dispatch_nop; .scl 3; .type 32; .endef\n"
    ".seh_proc tavro_guard_dispatch_nop\n"
    "tavro_guard_dispatch_nop:\n"
    ".seh_endprologue\n"
    "jmp *%rax\n"
    ".seh_endproc\n");
#define TAVRO_LC_DISPATCH "tavro_guard_dispatch_nop"
#else
// Neither the 32-bit nor the ARM64 code calls through a dispatcher.
#define TAVRO_LC_DISPATCH "0"
#endif

asm(".section .00cfg,\"dr\"\n"
    ".p2align " TAVRO_LC_ALIGN "\n"
    ".globl " TAVRO_LC_SYMBOL(__guard_check_icall_fptr) "\n"
    TAVRO_LC_SYMBOL(__guard_check_icall_fptr) ":\n"
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(tavro_guard_check_nop) "\n"
    ".globl " TAVRO_LC_SYMBOL(__guard_dispatch_icall_fptr) "\n"
    TAVRO_LC_SYMBOL(__guard_dispatch_icall_fptr) ":\n"
    TAVRO_LC_POINTER " " TAVRO_LC_DISPATCH "\n"

    ".section .rdata,\"dr\"\n"
    ".p2align " TAVRO_LC_ALIGN "\n"
    ".globl " TAVRO_LC_SYMBOL(_load_config_used) "\n"
    TAVRO_LC_SYMBOL(_load_config_used) ":\n"
    ".long .Ltavro_lc_end - " TAVRO_LC_SYMBOL(_load_config_used) "\n" // Size
    ".long 0\n"                 // TimeDateStamp
    ".short 0, 0\n"             // MajorVersion, MinorVersion
    TAVRO_LC_ZEROS
    ".short 0, 0\n"             // CSDVersion, DependentLoadFlags
    TAVRO_LC_POINTER " 0, 0\n"  // EditList, SecurityCookie
    TAVRO_LC_POINTER " 0, 0\n"  // SEHandlerTable, SEHandlerCount
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_check_icall_fptr) "\n"
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_dispatch_icall_fptr) "\n"
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_fids_table) "\n"
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_fids_count) "\n"
    ".long " TAVRO_LC_SYMBOL(__guard_flags) "\n"
    ".short 0, 0\n .long 0, 0\n" // CodeIntegrity
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_iat_table) "\n"
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_iat_count) "\n"
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_longjmp_table) "\n"
    TAVRO_LC_POINTER " " TAVRO_LC_SYMBOL(__guard_longjmp_count) "\n"
    ".Ltavro_lc_end:\n"
    ".text\n");
