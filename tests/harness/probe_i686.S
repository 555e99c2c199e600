/* void tavro_probe_call(const void *fn, uint32_t nargs, const uint32_t *args,
                         struct probe_result *out)                          */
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

	popl %edi
	popl %esi
	popl %ebx
	popl %ebp
	ret
