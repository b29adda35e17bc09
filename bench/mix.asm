; A CPU-bound loop for the throughput benchmark. It touches every instruction page: the
; main page (loads, arithmetic, stack, calls, relative jumps), the bit page on registers
; and on (HL), the extended page (16-bit carry arithmetic, block move and compare) and both
; index pages with displacements, including the indexed bit page. It never returns and keeps
; its writes inside 0x8000-0x93FF, away from the code, the stack and the display windows.

        org     0x0000

start:  ld      sp, 0xF000
        ld      ix, 0x8000
        ld      iy, 0x8100

outer:  ld      hl, 0x9000
        ld      de, 0x9100
        ld      b, 16

inner:  ld      a, (ix+5)
        add     a, (iy-3)
        ld      (ix+7), a
        inc     (iy+2)
        rlc     (ix+1)
        bit     3, (iy+4)
        ld      c, a
        rl      c
        set     2, (hl)
        srl     (hl)
        xor     c
        and     0x7F
        adc     hl, de          ; HL + DE sets the carry ...
        sbc     hl, de          ; ... which comes off again here: HL stays near 0x9000
        push    de
        pop     de
        inc     hl
        dec     de
        djnz    inner

        ld      hl, 0x9000
        ld      de, 0x9200
        ld      bc, 32
        ldir
        ld      hl, 0x9200
        ld      bc, 32
        ld      a, 0xFF
        cpir
        call    step
        ex      af, af'
        exx
        jr      outer

step:   inc     a
        cp      0x10
        ret     nc
        dec     a
        ret
