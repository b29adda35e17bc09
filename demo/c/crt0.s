; crt0.s - the start of a C program for the machine, assembled with sdasz80.
;
; The image starts at C000h with the six signature bytes the firmware looks
; for (firmware.inc), then sets the stack where the firmware leaves it,
; copies the initial values of the C globals into place and calls main.
; Should main return, the machine idles on HALT.
;
; The firmware's routines are called through small wrappers below that take
; their arguments on the stack (the prototypes in quorb.h are __sdcccall(0))
; and give an 8-bit result in L, as SDCC expects of such a function.
	.module crt0
	.globl	_main
	.globl	_fw_print_string, _fw_clear_screen, _fw_read_key
	.globl	_fw_print_number, _fw_wait_frames

	.area	_HEADER (ABS)
	.org	0xC000
	jr	init
	.db	0x51, 0x52, 0x42, 0x01	; 'Q', 'R', 'B', interface version 1
init:
	ld	sp, #0xC000
	call	gsinit
	call	_main
idle:
	halt
	jr	idle

	.area	_HOME
	.area	_CODE
	.area	_INITIALIZER
	.area	_GSINIT
	.area	_GSFINAL
	.area	_DATA
	.area	_INITIALIZED
	.area	_BSEG
	.area	_BSS
	.area	_HEAP

	.area	_CODE
; The two arguments of a routine that takes them in HL and DE: the caller's first argument
; into HL, its second into DE (the stack holds this call's return address, the C caller's,
; then the arguments). Clobbers BC.
args_hl_de:
	ld	hl, #4
	add	hl, sp
	ld	e, (hl)
	inc	hl
	ld	d, (hl)
	inc	hl
	ld	c, (hl)
	inc	hl
	ld	b, (hl)
	ex	de, hl
	ld	d, b
	ld	e, c
	ret
; void fw_print_string(const char *text, unsigned int cell); the routine returns to the
; C caller itself
_fw_print_string:
	call	args_hl_de
	jp	0x0008
; void fw_clear_screen(void)
_fw_clear_screen:
	jp	0x0010
; unsigned char fw_read_key(void): 0 when no key waits
_fw_read_key:
	call	0x0018
	ld	l, a
	ret
; void fw_print_number(unsigned int value, unsigned int cell)
_fw_print_number:
	call	args_hl_de
	jp	0x0020
; void fw_wait_frames(unsigned int frames): 0 waits 256
_fw_wait_frames:
	ld	hl, #2
	add	hl, sp
	ld	b, (hl)
	call	0x0028
	ret

	.area	_GSINIT
; The initial values of the initialised globals are copied into place.
gsinit:
	ld	bc, #l__INITIALIZER
	ld	a, b
	or	a, c
	jr	z, gsinit_done
	ld	de, #s__INITIALIZED
	ld	hl, #s__INITIALIZER
	ldir
gsinit_done:
	.area	_GSFINAL
	ret
