; lines.asm - the z80asm program of the line-table tests: every line that makes code
; has a label lN where N is its line number, so the label file says where each starts.
	org 0xC000
l4:	jr l6
l5:	db 'Q','R','B',1
l6:	jr l9
	include "lines.inc"

l9:	ld sp,0xC000
l10:	ld b,3
l11:	call twice
l12:	djnz l11
l13:	halt
