/* void tavro_probe_call(const void *fn, uintptr_t nargs, const uintptr_t *args,
                         struct probe_result *out)

   A host frame as a compiler makes one for a __try block: a prologue
   described by unwind codes, and a language-specific handler
   (tavro_probe_seh in probe_seh_x64.c) that the system's exception
   dispatcher calls once it has unwound the callee's frames back to this
   one. The handler resumes at tavro_probe_recover, which takes the probe's
   stack back and reports the fault in out.

   The results are collected in `result`, laid out as struct probe_result,
   and copied to out at the end.                                           */

#define R_STACK_DELTA	0
#define R_RAX		8
#define R_GPR		16
#define R_XMM		80
#define R_CW_BEFORE	240
#define R_CW_AFTER	242
#define R_MX_BEFORE	244
#define R_MX_AFTER	248
#define R_FAULT_CODE	252
#define R_FAULT_ADDRESS	256
#define R_FAULT_UNWOUND	264
#define R_SIZE		272

	.data
	.balign 16
xmm_patterns:
	.irp i, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9
	.quad 0x6600000000000066 + \i
	.quad 0x9900000000000099 + \i
	.endr
result:
	.skip R_FAULT_CODE
	.globl tavro_probe_fault_code
tavro_probe_fault_code:
	.long 0
	.globl tavro_probe_fault_address
tavro_probe_fault_address:
	.quad 0
	.globl tavro_probe_fault_unwound
tavro_probe_fault_unwound:
	.long 0, 0
out_ptr:	.quad 0
	.globl tavro_probe_frame_rsp
tavro_probe_frame_rsp:
frame_rsp:	.quad 0
after_rsp:	.quad 0

	.text
	.globl tavro_probe_call
	.def tavro_probe_call; .scl 2; .type 32; .endef
	.seh_proc tavro_probe_call
tavro_probe_call:
	pushq %rbx
	.seh_pushreg %rbx
	pushq %rbp
	.seh_pushreg %rbp
	pushq %rdi
	.seh_pushreg %rdi
	pushq %rsi
	.seh_pushreg %rsi
	pushq %r12
	.seh_pushreg %r12
	pushq %r13
	.seh_pushreg %r13
	pushq %r14
	.seh_pushreg %r14
	pushq %r15
	.seh_pushreg %r15
	/* The home area for the callee (32 bytes), the host's XMM6 .. XMM15
	   (160), and 8 to leave RSP 16-byte aligned at the call. */
	subq $200, %rsp
	.seh_stackalloc 200
	.irp i, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movaps %xmm\i, 32+16*(\i-6)(%rsp)
	.seh_savexmm %xmm\i, 32+16*(\i-6)
	.endr
	.seh_endprologue
	.seh_handler tavro_probe_seh, @except

	movq %r9, out_ptr(%rip)
	movq %rsp, frame_rsp(%rip)
	movl $0, tavro_probe_fault_code(%rip)
	movq $0, tavro_probe_fault_address(%rip)
	movl $0, tavro_probe_fault_unwound(%rip)
	fnstcw result+R_CW_BEFORE(%rip)
	stmxcsr result+R_MX_BEFORE(%rip)

	movq %rcx, %rax			/* fn */
	movq %rdx, %r10			/* nargs */
	movq %r8, %r11			/* args */
	xorl %ecx, %ecx
	xorl %edx, %edx
	xorl %r8d, %r8d
	xorl %r9d, %r9d
	cmpq $1, %r10
	jb 1f
	movq 0(%r11), %rcx
	cmpq $2, %r10
	jb 1f
	movq 8(%r11), %rdx
	cmpq $3, %r10
	jb 1f
	movq 16(%r11), %r8
	cmpq $4, %r10
	jb 1f
	movq 24(%r11), %r9
1:
	/* The stack below is cleared first: a stale return address left there
	   by an earlier call would let an unwinder that has lost its way (a
	   callee frame without unwind information, taken for a leaf) land back
	   in this frame by chance. Cleared downward, a word at a time, so that
	   the stack's guard page grows it as a callee would. */
	movq %rsp, %rdi
	movl $256, %esi
2:	subq $8, %rdi
	movq $0, (%rdi)
	decl %esi
	jnz 2b
	movabsq $0xB0B1B2B3B4B5B6B7, %rbx
	movabsq $0xE0E1E2E3E4E5E6E7, %rbp
	movabsq $0xD0D1D2D3D4D5D6D7, %rdi
	movabsq $0x5051525354555657, %rsi
	movabsq $0x1C1C2C3C4C5C6C7C, %r12
	movabsq $0x1D1D2D3D4D5D6D7D, %r13
	movabsq $0x1E1E2E3E4E5E6E7E, %r14
	movabsq $0x1F1F2F3F4F5F6F7F, %r15
	.irp i, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movaps xmm_patterns+16*(\i-6)(%rip), %xmm\i
	.endr
	call *%rax

	.globl tavro_probe_return_address
tavro_probe_return_address:
after_call:
	movq %rax, result+R_RAX(%rip)
	movq %rsp, after_rsp(%rip)
	movq %rbx, result+R_GPR+0(%rip)
	movq %rbp, result+R_GPR+8(%rip)
	movq %rdi, result+R_GPR+16(%rip)
	movq %rsi, result+R_GPR+24(%rip)
	movq %r12, result+R_GPR+32(%rip)
	movq %r13, result+R_GPR+40(%rip)
	movq %r14, result+R_GPR+48(%rip)
	movq %r15, result+R_GPR+56(%rip)
	.irp i, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movups %xmm\i, result+R_XMM+16*(\i-6)(%rip)
	.endr
	fnstcw result+R_CW_AFTER(%rip)
	stmxcsr result+R_MX_AFTER(%rip)

joined:
	movq frame_rsp(%rip), %rsp
	movq after_rsp(%rip), %rax
	subq frame_rsp(%rip), %rax
	movq %rax, result+R_STACK_DELTA(%rip)
	cld
	leaq result(%rip), %rsi
	movq out_ptr(%rip), %rdi
	movl $R_SIZE, %ecx
	rep movsb

	.irp i, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	movaps 32+16*(\i-6)(%rsp), %xmm\i
	.endr
	addq $200, %rsp
	popq %r15
	popq %r14
	popq %r13
	popq %r12
	popq %rsi
	popq %rdi
	popq %rbp
	popq %rbx
	ret

/* Where a fault resumes, with the callee's registers: the probe's stack is
   taken back from what was saved before the call. After a fault the
   registers and settings after the call are not reported (the rest of the
   result is then void); the x87 and SSE state is the host's to reset. */
	.globl tavro_probe_recover
tavro_probe_recover:
	movq frame_rsp(%rip), %rsp
	movq %rsp, after_rsp(%rip)
	jmp joined
	.seh_endproc
