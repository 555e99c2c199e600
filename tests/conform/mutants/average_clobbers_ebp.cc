// Broken on purpose: AVERAGE returns with a value of its own in EBP (RBP on
// x64), which its callers keep (callee-saved in both conventions), as
// hand-written code would that used it as a scratch register. The export
// is a stub around the shipped computation, so that nothing in the
// computation itself relies on the register (the stack realignment does).
#include "arith.h"
#include "limit.h"

extern "C" void TAVRO32_CALL average_computed(double *result, const float *outcomes, const std::int32_t *count)
{
	if (tavro::over_limit(result, count))
		return;

	const std::int32_t n = *count;
	float sum = 0.0f;
	for (std::int32_t i = 0; i < n; i++)
		sum = tavro::add(sum, outcomes[i]);
	*result = tavro::convert(tavro::div(sum, static_cast<float>(n)));
}

#ifdef __x86_64__
asm(".globl AVERAGE\n"
    "AVERAGE:\n"
    "	subq $40, %rsp\n" // the shadow space, the stack aligned
    "	call average_computed\n"
    "	addq $40, %rsp\n"
    "	movq $0x0BADF00D, %rbp\n"
    "	ret\n");
#else
asm(".globl _AVERAGE@12\n"
    "_AVERAGE@12:\n"
    "	pushl 12(%esp)\n" // count, outcomes, result: each 12 bytes above the last push
    "	pushl 12(%esp)\n"
    "	pushl 12(%esp)\n"
    "	call _average_computed@12\n"
    "	movl $0x0BADF00D, %ebp\n"
    "	ret $12\n");
#endif
