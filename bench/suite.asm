; A second CPU-bound program for the throughput benchmark, of ordinary kernels rather than a
; chosen instruction mix: an insertion sort of 16-bit words, a bitwise CRC-32 and a sieve of
; Eratosthenes. Each round runs all three and checks every result against a figure worked
; out beforehand, so a processor that computes a wrong result cannot pass unnoticed.
;
; The benchmark reads two words: RESULT stays 0 while every check has passed and holds the
; number of the failed check (1 sort, 2 CRC-32, 3 sieve) once one fails, after which the
; program halts for good; ROUNDS counts the rounds completed. Everything it writes lies in
; 0x8000-0x9FFF and the stack below 0xF000, away from the code and the display windows.

RESULT          equ     0x8000
ROUNDS          equ     0x8002
SORT_SUM        equ     0x8004          ; sum of the words as generated
ARRAY           equ     0x8100          ; 128 words: 0x8100-0x81FF
ARRAY_END       equ     0x8200
BUFFER          equ     0x8400          ; 512 bytes: 0x8400-0x85FF
BUFFER_END      equ     0x8600
SIEVE           equ     0x9000          ; 4096 flags: 0x9000-0x9FFF
SIEVE_SIZE      equ     4096
SIEVE_END       equ     0xA000

; The figures the three checks expect.
EXPECTED_SUM    equ     0xF795          ; of the 128 words from seed 0xACE1, modulo 65536
CRC_HIGH        equ     0x6DBB          ; CRC-32 of the 512-byte pattern: 0x6DBBA9AA
CRC_LOW         equ     0xA9AA
PRIME_COUNT     equ     564             ; primes below 4096

        org     0x0000

start:  ld      sp, 0xF000
        xor     a
        ld      (RESULT), a
        ld      (RESULT + 1), a
        ld      hl, 0
        ld      (ROUNDS), hl

round:  call    sort
        call    crc32
        call    sieve
        ld      hl, (ROUNDS)
        inc     hl
        ld      (ROUNDS), hl
        jr      round

; A = the number of the failed check. The machine stops here for good.
fail:   ld      (RESULT), a
stop:   halt
        jr      stop

; ---- sort ---------------------------------------------------------------------------------
; 128 words from a 16-bit Galois LFSR (shift right, XOR 0xB400 when a 1 falls out), summed as
; they are made, then sorted in place by insertion, ascending and unsigned. The check: every
; word is at least the one before it, and the words still add up to the same sum.

sort:   ld      hl, 0xACE1
        ld      de, 0
        ld      ix, ARRAY
        ld      b, 128
sort_fill:
        srl     h
        rr      l
        jr      nc, sort_store
        ld      a, h
        xor     0xB4
        ld      h, a
sort_store:
        ld      (ix+0), l
        ld      (ix+1), h
        ex      de, hl
        add     hl, de
        ex      de, hl
        inc     ix
        inc     ix
        djnz    sort_fill
        ld      (SORT_SUM), de

        ld      hl, ARRAY + 2           ; the word to insert
sort_outer:
        push    hl
        ld      e, (hl)
        inc     hl
        ld      d, (hl)
        dec     hl                      ; DE = key, HL = its slot
sort_shift:
        ld      a, l                    ; the array starts on a page boundary
        or      a
        jr      z, sort_place
        dec     hl
        ld      b, (hl)
        dec     hl
        ld      c, (hl)                 ; BC = the word below the slot
        ld      a, b
        cp      d
        jr      c, sort_stop            ; below < key
        jr      nz, sort_move           ; below > key
        ld      a, c
        cp      e
        jr      c, sort_stop
        jr      z, sort_stop            ; below <= key
sort_move:
        inc     hl
        inc     hl
        ld      (hl), c
        inc     hl
        ld      (hl), b
        dec     hl
        dec     hl
        dec     hl                      ; the slot moves down a word
        jr      sort_shift
sort_stop:
        inc     hl
        inc     hl
sort_place:
        ld      (hl), e
        inc     hl
        ld      (hl), d
        pop     hl
        inc     hl
        inc     hl
        ld      a, h
        cp      ARRAY_END >> 8
        jr      nz, sort_outer

        ld      hl, ARRAY
        ld      de, 0                   ; the word before (none yet: 0)
        ld      ix, 0                   ; the sum
sort_check:
        ld      c, (hl)
        inc     hl
        ld      b, (hl)
        inc     hl
        add     ix, bc
        push    hl
        ld      h, b
        ld      l, c
        or      a
        sbc     hl, de
        pop     hl
        jr      c, sort_failed          ; smaller than the word before it
        ld      d, b
        ld      e, c
        ld      a, h
        cp      ARRAY_END >> 8
        jr      nz, sort_check
        push    ix
        pop     hl
        ld      de, (SORT_SUM)
        or      a
        sbc     hl, de
        jr      nz, sort_failed
        ld      hl, EXPECTED_SUM
        sbc     hl, de                  ; carry is clear after a zero difference
        ret     z
sort_failed:
        ld      a, 1
        jp      fail

; ---- CRC-32 -------------------------------------------------------------------------------
; The reflected CRC-32 (polynomial 0xEDB88320, register preset to all ones, result
; complemented) of 512 bytes 7, 20, 33, ... (each 13 more than the last, modulo 256),
; a bit at a time in D E H L.

crc32:  ld      hl, BUFFER
        ld      a, 7
crc_fill:
        ld      (hl), a
        add     a, 13
        inc     hl
        ld      c, a
        ld      a, h
        cp      BUFFER_END >> 8
        ld      a, c
        jr      nz, crc_fill

        ld      ix, BUFFER
        ld      de, 0xFFFF
        ld      hl, 0xFFFF
        ld      bc, BUFFER_END - BUFFER
crc_byte:
        ld      a, (ix+0)
        xor     l
        ld      l, a
        push    bc
        ld      b, 8
crc_bit:
        srl     d
        rr      e
        rr      h
        rr      l
        jr      nc, crc_next
        ld      a, d
        xor     0xED
        ld      d, a
        ld      a, e
        xor     0xB8
        ld      e, a
        ld      a, h
        xor     0x83
        ld      h, a
        ld      a, l
        xor     0x20
        ld      l, a
crc_next:
        djnz    crc_bit
        pop     bc
        inc     ix
        dec     bc
        ld      a, b
        or      c
        jr      nz, crc_byte

        ld      a, d                    ; the final complement
        cpl
        ld      d, a
        ld      a, e
        cpl
        ld      e, a
        ld      a, h
        cpl
        ld      h, a
        ld      a, l
        cpl
        ld      l, a
        push    de
        ld      de, CRC_LOW
        or      a
        sbc     hl, de
        pop     hl
        jr      nz, crc_failed
        ld      de, CRC_HIGH
        sbc     hl, de
        ret     z
crc_failed:
        ld      a, 2
        jp      fail

; ---- sieve --------------------------------------------------------------------------------
; One flag a number below 4096, all set by a block copy; the multiples of every prime p from
; p * p upwards are cleared, and the flags still set are counted with CPIR.

sieve:  ld      hl, SIEVE
        ld      (hl), 1
        ld      de, SIEVE + 1
        ld      bc, SIEVE_SIZE - 1
        ldir
        xor     a
        ld      (SIEVE), a              ; 0 and 1 are not prime
        ld      (SIEVE + 1), a
        ld      bc, 2                   ; p
sieve_next:
        ld      hl, SIEVE
        add     hl, bc
        ld      a, (hl)
        or      a
        jr      z, sieve_skip
        ld      hl, 0                   ; p * p by repeated addition (p < 256)
        ld      a, c
sieve_square:
        add     hl, bc
        dec     a
        jr      nz, sieve_square
        ld      a, h
        cp      SIEVE_SIZE >> 8
        jr      nc, sieve_count         ; p * p beyond the table: every flag is final
        ld      de, SIEVE
        add     hl, de
sieve_mark:
        ld      (hl), 0
        add     hl, bc
        ld      a, h
        cp      SIEVE_END >> 8
        jr      c, sieve_mark
sieve_skip:
        inc     bc
        jr      sieve_next

sieve_count:
        ld      hl, SIEVE
        ld      bc, SIEVE_SIZE
        ld      de, 0
        ld      a, 1
sieve_find:
        cpir
        jr      nz, sieve_done          ; no flag left: BC is 0
        inc     de
        jp      pe, sieve_find          ; BC not yet 0
sieve_done:
        ex      de, hl
        ld      de, PRIME_COUNT
        or      a
        sbc     hl, de
        ret     z
        ld      a, 3
        jp      fail
