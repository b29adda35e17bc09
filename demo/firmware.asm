; firmware.asm - the machine's start-up firmware, loaded at 0000h.
;
; After reset it sets up the stack, blanks the display, shows a start-up
; line and hands over to the program at C000h when that program carries the
; signature bytes (see firmware.inc).  Without one it says so and idles.
; The restart vectors hold the small routines a program may call.

        INCLUDE "firmware.inc"

BOOT_PAUSE_FRAMES EQU 25            ; a quarter of a second on the start-up line

        ORG 0000h

; RST 00h: reset entry.  Nothing raises interrupts, but start with them off
; so the state is plain.
Reset:
        DI
        LD SP,STACK_TOP
        JP Boot

        ORG FW_PRINT_STRING
        JP PrintString

        ORG FW_CLEAR_SCREEN
        JP ClearScreen

        ORG FW_READ_KEY
        JP ReadKey

        ORG FW_PRINT_NUMBER
        JP PrintNumber

        ORG FW_WAIT_FRAMES
        JP WaitFrames

        ORG 0038h
; RST 38h: nothing should land here; treat it like a reset.
        JP Reset

        ORG 0040h

; Boot: clear the display (its cells hold whatever the last program left),
; greet, and look for a program.  Every stretch between two HALTs stays
; inside one 30,000 T-state slice, so the hand-over to the program happens
; on the same slice at any speed setting from the default one up.
Boot:
        CALL ClearScreen
        HALT                        ; the clear takes half a time slice
        LD HL,BannerText
        LD DE,TEXT_WINDOW
        CALL PrintString
        CALL ProgramPresent
        JR NZ,NoProgram
        LD HL,FoundText
        LD DE,TEXT_WINDOW + 2*SCREEN_COLUMNS
        CALL PrintString
        LD B,BOOT_PAUSE_FRAMES
        CALL WaitFrames
        LD SP,STACK_TOP
        JP PROGRAM_START

NoProgram:
        LD HL,MissingText
        LD DE,TEXT_WINDOW + 2*SCREEN_COLUMNS
        CALL PrintString
        LD HL,MissingHint
        LD DE,TEXT_WINDOW + 3*SCREEN_COLUMNS
        CALL PrintString
; Each HALT gives the rest of the time slice back; wait here for a reset.
Idle:
        HALT
        JR Idle

; ProgramPresent: compares the six bytes at C000h with the signature.
; Returns Z when they match, NZ otherwise.  Clobbers A, B, DE, HL.
ProgramPresent:
        LD HL,PROGRAM_START
        LD DE,Signature
        LD B,6
SignatureLoop:
        LD A,(DE)
        CP (HL)
        RET NZ
        INC HL
        INC DE
        DJNZ SignatureLoop
        RET                         ; Z still set from the last compare

Signature:
        DEFB SIGNATURE_0, SIGNATURE_1, SIGNATURE_2
        DEFB SIGNATURE_3, SIGNATURE_4, SIGNATURE_5

; PrintString: HL = zero-terminated ASCII text, DE = text-window address.
; Letters are moved onto the font's layout on the way: capitals A..Z to
; 01h..1Ah, small a..z to 41h..5Ah; everything else is stored as it is.
; Returns HL past the zero, DE past the last cell.  Clobbers A, flags.
PrintString:
        LD A,(HL)
        INC HL
        OR A
        RET Z
        CALL AsciiToFont
        LD (DE),A
        INC DE
        JR PrintString

; AsciiToFont: A = ASCII character; returns A = font code.  Clobbers flags.
AsciiToFont:
        CP 'A'
        RET C
        CP 'Z'+1
        JR C,AsciiCapital
        CP 'a'
        RET C
        CP 'z'+1
        RET NC
        SUB 20h                     ; small letters sit at 41h..5Ah
        RET
AsciiCapital:
        SUB 40h                     ; capitals sit at 01h..1Ah
        RET

; ClearScreen: a space into every cell through the text window, four cells
; per loop so the whole screen costs well under one 30,000 T-state slice.
; Clobbers A, B, HL, flags.
ClearScreen:
        LD HL,TEXT_WINDOW
        LD A,' '
        LD B,0                      ; 256 rounds of four cells
ClearLoop:
        LD (HL),A
        INC HL
        LD (HL),A
        INC HL
        LD (HL),A
        INC HL
        LD (HL),A
        INC HL
        DJNZ ClearLoop
        RET

; ReadKey: the keyboard answers only at port 00FFh as a whole 16-bit
; number, and IN A,(n) puts A on the high half of the port number, so A
; must be 0 going in.  Returns A = key code and NZ, or A = 0 and Z when the
; queue is empty.  Clobbers flags.
ReadKey:
        XOR A
        IN A,(KEY_PORT)
        OR A
        RET

; PrintNumber: HL printed as five decimal digits at DE (text window).
; Returns DE past the last digit.  Clobbers A, BC, HL, flags.
PrintNumber:
        LD BC,-10000
        CALL PrintDigit
        LD BC,-1000
        CALL PrintDigit
        LD BC,-100
        CALL PrintDigit
        LD BC,-10
        CALL PrintDigit
        LD A,L
        ADD A,'0'
        LD (DE),A
        INC DE
        RET

; PrintDigit: BC = minus a power of ten.  Counts how often it goes into HL,
; leaves the remainder in HL and stores the digit at DE, DE advanced.
; ADD HL,BC with a negative BC carries exactly while no borrow happens.
; Clobbers A, BC, flags.
PrintDigit:
        LD A,'0'-1
DigitLoop:
        INC A
        ADD HL,BC
        JR C,DigitLoop
        LD (DE),A                   ; the digit; now undo the last step
        INC DE
        LD A,C
        CPL
        LD C,A
        LD A,B
        CPL
        LD B,A
        INC BC                      ; BC = the power of ten itself
        ADD HL,BC
        RET

; WaitFrames: B time slices, one HALT each.  Returns B = 0.  Clobbers flags.
WaitFrames:
        HALT
        DJNZ WaitFrames
        RET

BannerText:
        DEFB "Homebrew 1978 firmware 1.0   64 x 16 display, keys at port FF", 0
FoundText:
        DEFB "Program found at C000 - starting it.", 0
MissingText:
        DEFB "No program at C000.", 0
MissingHint:
        DEFB "Load a program image at C000 and reset the machine.", 0

FirmwareEnd:
        IF FirmwareEnd > TEXT_WINDOW
        .ERROR The firmware has grown into the display window
        ENDIF
