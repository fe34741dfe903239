// Start-up and the entries between the program and real mode: the program entry, INT n for a
// run-time n, a far call of a vector as an interrupt, the entry stubs of the program's own
// interrupt handlers (they save every register and switch to the program's data segment
// and stack), and the critical-error (INT 24h) entry.
//
// The program's code is at CS:0; its data, heap and stack share one segment, DS = SS = ES.
// The compiler's code uses 32-bit registers and addresses, so the high halves of ESP and of
// every pointer must stay zero; this file uses 16-bit forms only where it says so.

    .code16

// Offsets in `cpu` (struct Registers in machine.h; checked there by static_assert).
    .set reg_ax, 0
    .set reg_bx, 2
    .set reg_cx, 4
    .set reg_dx, 6
    .set reg_si, 8
    .set reg_di, 10
    .set reg_ds, 12
    .set reg_es, 14
    .set reg_carry, 16
    .set reg_zero, 17

    .section .text.start,"ax",@progbits
    .globl _start
_start:
    cli
    movw %cs, %ax
    addw $__data_paragraph, %ax
    movw %ax, %cs:data_segment_cs
    movw %ds, %dx                       // the PSP
    movw %ax, %ds
    movw %ax, %es
    movw %ax, %ss
    movl $__stack_top, %esp
    xorl %ebp, %ebp
    sti
    cld
    movw $__bss_start, %di
    movw $__bss_end, %cx
    subw %di, %cx
    xorb %al, %al
    rep stosb
    movw %ds, program_data_segment
    movw %dx, pc_psp_segment
    movw %cs, pc_code_segment
    // The memory block is shrunk to the program (PSP, code, 64 KiB of data), so that a
    // program started with EXEC finds the rest free.
    movw %dx, %es
    movw %ds, %bx
    addw $0x1000, %bx
    subw %dx, %bx
    movb $0x4A, %ah
    int $0x21
    pushw %ds
    popw %es
    calll pc_start
1:  hlt
    jmp 1b

data_segment_cs:
    .word 0

// ---- INT n ---------------------------------------------------------------------------
// Loads the registers from `cpu`, calls the routine whose 16-bit offset is on the stack at
// (%bp), and stores the registers and flags back into `cpu`.
    .macro CALL_WITH_CPU target
    movw %sp, %bp
    movw cpu+reg_ax, %ax
    movw cpu+reg_bx, %bx
    movw cpu+reg_cx, %cx
    movw cpu+reg_dx, %dx
    movw cpu+reg_si, %si
    movw cpu+reg_di, %di
    movw cpu+reg_es, %es
    movw cpu+reg_ds, %ds
    \target
    pushfw
    pushw %ds
    pushw %ax
    pushw %ss
    popw %ds
    popw cpu+reg_ax
    popw cpu+reg_ds
    movw %bx, cpu+reg_bx
    movw %cx, cpu+reg_cx
    movw %dx, cpu+reg_dx
    movw %si, cpu+reg_si
    movw %di, cpu+reg_di
    movw %es, cpu+reg_es
    popw %ax
    movb %al, %bl
    andb $1, %bl
    movb %bl, cpu+reg_carry
    shrw $6, %ax
    andb $1, %al
    movb %al, cpu+reg_zero
    pushw %ss
    popw %es
    cld
    .endm

    .section .text.software_interrupt,"ax",@progbits
    .globl software_interrupt
software_interrupt:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movzbw 20(%esp), %ax
    imulw $3, %ax, %ax
    addw $interrupt_table, %ax
    pushw %ax
    CALL_WITH_CPU "callw *(%bp)"
    addw $2, %sp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

// One entry per interrupt number: INT n, then a near return.
interrupt_table:
    .set n, 0
    .rept 256
    .byte 0xCD, n, 0xC3
    .set n, n + 1
    .endr

// void pc_far_interrupt(Word offset, Word segment): pushf; call far segment:offset.
    .section .text.pc_far_interrupt,"ax",@progbits
    .globl pc_far_interrupt
pc_far_interrupt:
    pushl %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movw 24(%esp), %ax
    pushw %ax
    movw 22(%esp), %ax                  // 20 + the word just pushed
    pushw %ax
    CALL_WITH_CPU "pushfw; cli; lcallw *(%bp)"
    addw $4, %sp
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    retl

// Every register of the interrupted code (32-bit), as the handler stubs and the INT 24h
// entry save them on entry and put them back before the iret.
    .macro SAVE_REGISTERS
    pushal
    pushw %ds
    pushw %es
    pushw %fs
    pushw %gs
    .endm
    .macro RESTORE_REGISTERS
    popw %gs
    popw %fs
    popw %es
    popw %ds
    popal
    .endm

// ---- The program's interrupt handlers ------------------------------------------------
// Each slot pushes its number and enters the common stub, which calls
// pc_interrupt_routines[slot] on the program's stack: the stack in use when the interrupt
// came inside the program, else the interrupt stack.
    .section .text.pc_interrupt_slots,"ax",@progbits
    .globl pc_interrupt_slot0, pc_interrupt_slot1, pc_interrupt_slot2, pc_interrupt_slot3
    .globl pc_interrupt_slot4, pc_interrupt_slot5
pc_interrupt_slot0:
    pushw $0
    jmp interrupt_common
pc_interrupt_slot1:
    pushw $1
    jmp interrupt_common
pc_interrupt_slot2:
    pushw $2
    jmp interrupt_common
pc_interrupt_slot3:
    pushw $3
    jmp interrupt_common
pc_interrupt_slot4:
    pushw $4
    jmp interrupt_common
pc_interrupt_slot5:
    pushw $5
    jmp interrupt_common

interrupt_common:
    SAVE_REGISTERS
    movw %sp, %bp
    movw 40(%bp), %bx                   // the slot: above 8 registers and 4 segments
    cld
    movw %cs:data_segment_cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ss, %cx
    movl %esp, %edx
    cmpw %ax, %cx
    je 1f
    movw %ax, %ss
    movl $__interrupt_stack_top, %esp
    jmp 2f
1:  movzwl %sp, %esp
2:  pushl %ecx
    pushl %edx
    movzwl %bx, %ebx
    shll $2, %ebx
    addl $pc_interrupt_routines, %ebx
    calll *(%ebx)
    popl %edx
    popl %ecx
    movw %cx, %ss
    movl %edx, %esp
    RESTORE_REGISTERS
    addw $2, %sp
    iret

// ---- INT 24h -------------------------------------------------------------------------
// DOS calls it with AH bit 0 set for a write, AL the drive (0 = A) and DI the error code.
// pc_critical_error(status, code) runs on the interrupt stack and ends with
// pc_critical_resume(al), which unwinds to here and returns AL to DOS.
    .section .text.pc_critical_entry,"ax",@progbits
    .globl pc_critical_entry, pc_critical_resume
pc_critical_entry:
    SAVE_REGISTERS
    cld
    movw %ax, %cx
    movw %cs:data_segment_cs, %ax
    movw %ax, %ds
    movw %ax, %es
    movw %ss, %bx
    movl %esp, %edx
    movw %ax, %ss
    movl $__interrupt_stack_top, %esp
    pushl %ebx
    pushl %edx
    movl %esp, critical_esp
    movzwl %di, %edi
    movzwl %cx, %ecx
    pushl %edi
    pushl %ecx
    calll pc_critical_error
critical_return:
    movl critical_esp, %esp
    popl %edx
    popl %ebx
    movw %bx, %ss
    movl %edx, %esp
    RESTORE_REGISTERS
    movb %cs:critical_reply, %al
    iret

pc_critical_resume:
    movb 4(%esp), %al
    movb %al, %cs:critical_reply
    jmp critical_return

critical_reply:
    .byte 0

    .section .bss.critical_esp,"aw",@nobits
    .p2align 2
critical_esp:
    .long 0
