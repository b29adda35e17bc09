; Calls for the run tick benchmark: a loop of nested calls to small routines, with a CALL, an
; RST or a return every two or three instructions, as code made of small routines runs: the
; profiler's call by call accounting at its busiest. It never returns and writes only its
; stack.

        org     0x0000
        jp      start

        org     0x0008
count:  inc     e               ; RST 8: a one-byte call
        ret

        org     0x0040
start:  ld      sp, 0xF000
        ld      hl, 0x8000

loop:   call    outer
        rst     8
        djnz    loop
        inc     c
        jr      loop

outer:  push    bc
        call    middle
        call    leaf
        pop     bc
        ret

middle: ld      a, (hl)
        call    leaf
        add     a, d
        ld      d, a
        ret

leaf:   inc     l               ; HL walks 8000-800F
        ld      a, l
        and     0x0F
        ld      l, a
        ret
