// The resident part of FAULT.EXE: INT 21h and INT 16h handlers that FAULT.EXE copies to a
// block of DOS memory of their own (offset 0 is `fault_resident`, every reference is
// CS-relative), and that stay there after it ends. Armed by FAULT.EXE, the INT 21h handler
// counts the calls of one function made by programs other than the command interpreter
// and, at the k-th, either raises INT 24h as DOS would (then acts on the answer: retry
// repeats it up to the set number of times and then lets the call through; fail returns
// error 53h with carry; ignore returns success) or makes a write short (DOS writes half
// of the bytes and says so, with no error: a full disk). While INT 24h is being answered,
// the first key read through INT 16h copies the text screen, for FAULT.EXE /D to print.
// Function FA54h with BX 5446h is the presence check: AX the block's segment, BX 4654h.

    .code16
    .section .rodata.fault_resident,"a",@progbits
    .globl fault_resident, fault_resident_end
    .globl fault_int21_offset, fault_int16_offset, fault_old21_offset, fault_old16_offset
    .globl fault_config_offset, fault_screen_offset

    .set fault_int21_offset, int21_entry - fault_resident
    .set fault_int16_offset, int16_entry - fault_resident
    .set fault_old21_offset, old21 - fault_resident
    .set fault_old16_offset, old16 - fault_resident
    .set fault_config_offset, config - fault_resident
    .set fault_screen_offset, screen - fault_resident

// A byte of the block, through CS.
#define AT(label) %cs:(label - fault_resident)

fault_resident:
old21:      .long 0
old16:      .long 0
// The configuration (struct FaultConfig in fault.cpp), then the results.
config:
mode:       .byte 0          // 0 off, 1 short write, 2 critical error
function:   .byte 0          // AH of the calls counted
handle_min: .word 0          // only calls with BX at least this (3Fh, 40h)
fault_at:   .word 0          // the k-th counted call meets the fault
shell_psp:  .word 0          // calls made with this PSP current are not counted
status_ah:  .byte 0          // INT 24h: AH (what may be answered, the area, the write bit)
drive:      .byte 0          // INT 24h: AL
error_code: .word 0          // INT 24h: DI
repeats:    .byte 1          // INT 24h raised at most this often for the one call
counted:    .word 0          // results: calls counted
raised:     .word 0          // INT 24h raised
replies:    .byte 0, 0, 0, 0 // the answers, in order
snapped:    .byte 0          // the screen was copied
in_critical: .byte 0
left:       .byte 0
saved_reply: .byte 0

int21_entry:
    cmpw $0xFA54, %ax
    jne 1f
    cmpw $0x5446, %bx
    jne 1f
    movw %cs, %ax
    movw $0x4654, %bx
    iret
1:  cmpb $0, AT(mode)
    je chain21
    cmpb AT(function), %ah
    jne chain21
    cmpw AT(handle_min), %bx
    jb chain21
    pushw %ax
    pushw %bx
    movb $0x62, %ah                     // the current PSP
    pushfw
    lcallw *AT(old21)
    cmpw AT(shell_psp), %bx
    popw %bx
    popw %ax
    je chain21
    incw AT(counted)
    pushw %ax
    movw AT(counted), %ax
    cmpw AT(fault_at), %ax
    popw %ax
    jne chain21
    sti
    cmpb $1, AT(mode)
    je short_write

    pushw %ax
    movb AT(repeats), %al
    movb %al, AT(left)
    popw %ax
raise:
    pushw %ax
    pushw %bx
    pushw %cx
    pushw %dx
    pushw %si
    pushw %di
    pushw %bp
    pushw %ds
    pushw %es
    movb AT(status_ah), %ah
    movb AT(drive), %al
    movw AT(error_code), %di
    movb $1, AT(in_critical)
    int $0x24
    movb $0, AT(in_critical)
    movb %al, AT(saved_reply)
    movw AT(raised), %bx
    cmpw $4, %bx
    jae 2f
    movb %al, AT(replies)(%bx)
2:  incw AT(raised)
    popw %es
    popw %ds
    popw %bp
    popw %di
    popw %si
    popw %dx
    popw %cx
    popw %bx
    popw %ax
    cmpb $1, AT(saved_reply)             // retry
    jne 3f
    decb AT(left)
    jnz raise
    jmp chain21
3:  cmpb $0, AT(saved_reply)             // ignore: done, as far as the caller knows
    jne 4f
    movw %cx, %ax
    clc
    jmp return_carry
4:  movw $0x53, %ax                     // fail (or abort): error 53h, fail on INT 24h
    stc
    jmp return_carry

short_write:
    pushw %cx
    shrw $1, %cx
    pushfw
    lcallw *AT(old21)
    popw %cx
    jmp return_carry

chain21:
    ljmpw *AT(old21)

// Returns to the caller with the carry flag as it is now.
return_carry:
    pushw %bp
    movw %sp, %bp
    jc 1f
    andw $0xFFFE, 6(%bp)
    popw %bp
    iret
1:  orw $1, 6(%bp)
    popw %bp
    iret

int16_entry:
    cmpb $0, AT(in_critical)
    je chain16
    cmpb $0, AT(snapped)
    jne chain16
    cmpb $0x00, %ah
    je 1f
    cmpb $0x10, %ah
    jne chain16
1:  pushw %ax
    pushw %cx
    pushw %si
    pushw %di
    pushw %ds
    pushw %es
    movw $0xB800, %ax
    movw %ax, %ds
    xorw %si, %si
    pushw %cs
    popw %es
    movw $(screen - fault_resident), %di
    movw $2000, %cx
    cld
    rep movsw
    movb $1, AT(snapped)
    popw %es
    popw %ds
    popw %di
    popw %si
    popw %cx
    popw %ax
chain16:
    ljmpw *AT(old16)

screen:
    .fill 4000, 1, 0
fault_resident_end:
