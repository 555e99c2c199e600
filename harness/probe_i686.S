/* void tavro_probe_call(const void *fn, uint32_t nargs, const uint32_t *args,
                         struct probe_result *out)

   The call runs under an SEH frame of the probe's own: a fault that leaves
   the callee (tavro_probe_seh in probe_seh.cc) resumes at tavro_probe_recover,
   which takes the probe's frame back and reports the fault in out.        */
	.data
	.balign 4
frame_ebp:	.long 0
frame_esp:	.long 0
after_eax:	.long 0
after_ebx:	.long 0
after_esi:	.long 0
after_edi:	.long 0
after_ebp:	.long 0
after_esp:	.long 0
cw_before:	.long 0
cw_after:	.long 0
mx_before:	.long 0
mx_after:	.long 0

	.text
	.globl _tavro_probe_call
_tavro_probe_call:
	pushl %ebp
	movl %esp, %ebp
	pushl %ebx
	pushl %esi
	pushl %edi
	movl $0, _tavro_probe_fault_code
	movl $0, _tavro_probe_fault_address
	pushl $_tavro_probe_seh		/* EXCEPTION_REGISTRATION: handler ... */
	pushl %fs:0			/* ... and the frame before it */
	movl %esp, %fs:0
	movl %ebp, frame_ebp
	movl %esp, frame_esp

	fnstcw cw_before
	stmxcsr mx_before

	movl 8(%ebp), %eax		/* fn */
	movl 12(%ebp), %ecx		/* nargs */
	movl 16(%ebp), %edx		/* args */
1:	testl %ecx, %ecx
	jz 2f
	pushl -4(%edx,%ecx,4)
	decl %ecx
	jmp 1b
2:
	movl $0xB1B2B3B4, %ebx
	movl $0x51525354, %esi
	movl $0xD1D2D3D4, %edi
	movl $0xE1E2E3E4, %ebp
	call *%eax

after_call:
	movl %eax, after_eax
	movl %ebx, after_ebx
	movl %esi, after_esi
	movl %edi, after_edi
	movl %ebp, after_ebp
	movl %esp, after_esp
	fnstcw cw_after
	stmxcsr mx_after

	movl frame_esp, %esp
	movl frame_ebp, %ebp
	movl 20(%ebp), %ecx		/* out */
	movl after_esp, %eax
	subl frame_esp, %eax
	movl %eax, 0(%ecx)
	movl after_eax, %eax
	movl %eax, 4(%ecx)
	movl after_ebx, %eax
	movl %eax, 8(%ecx)
	movl after_esi, %eax
	movl %eax, 12(%ecx)
	movl after_edi, %eax
	movl %eax, 16(%ecx)
	movl after_ebp, %eax
	movl %eax, 20(%ecx)
	movw cw_before, %ax
	movw %ax, 24(%ecx)
	movw cw_after, %ax
	movw %ax, 26(%ecx)
	movl mx_before, %eax
	movl %eax, 28(%ecx)
	movl mx_after, %eax
	movl %eax, 32(%ecx)
	movl _tavro_probe_fault_code, %eax
	movl %eax, 36(%ecx)
	movl _tavro_probe_fault_address, %eax
	movl %eax, 40(%ecx)

	/* Our registration is at the top of the frame. Restoring the one before
	   it also drops any the callee left behind after a fault. */
	popl %fs:0
	addl $4, %esp
	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	ret

/* Where a fault resumes: the stack and registers are the callee's, so the
   probe's frame is taken back from what was saved before the call. */
	.globl _tavro_probe_recover
_tavro_probe_recover:
	movl frame_esp, %esp
	movl frame_ebp, %ebp
	jmp after_call
