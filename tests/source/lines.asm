; lines.asm - the z80asm program of the line-table tests: every line that makes code
; has a label lN where N is its line number, so the label file says where each starts.
	org 0xC000
l4:	jr l8
l5:	db 'Q','R','B',1
	include "lines.inc"

l8:	ld sp,0xC000
l9:	ld b,3
l10:	call twice
l11:	djnz l10
l12:	halt
