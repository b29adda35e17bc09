; game.asm - Meteor Defence, the bundled game, loaded at C000h.
;
; Rocks fall from the sky onto the ground row; the player slides a cannon
; along the bottom of the screen with the Left and Right switches and shoots
; them with Fire.  Each rock shot scores 10; each rock that lands costs a
; life, and the game ends when the last life is gone.
;
; Screen: row 0 is the status line (text), row 1 a ceiling line, rows 2..14
; the sky where rocks and the shot fly, row 15 the cannon.  The playfield is
; drawn with mosaic glyphs, text with font glyphs.
;
; Pacing: the machine has no interrupts and no clock to read, but every HALT
; ends the current 10 ms time slice.  The main loop does one frame of work
; (a few thousand T-states at most) and then HALTs, so the game runs one
; frame per slice, 100 frames a second, whatever the host's speed.
;
; Keys are read only on the title and game-over screens: the Right button
; also types "R", and a queued "R" must not restart a game by surprise.

        INCLUDE "firmware.inc"

; --- tuning, in frames (1/100 s) ---
PLAYER_DELAY    EQU 2               ; frames per cannon step while held
SHOT_DELAY      EQU 2               ; frames per row the shot climbs
START_FALL      EQU 16              ; frames per row a rock falls at first
FASTEST_FALL    EQU 5
START_SPAWN     EQU 90              ; frames between new rocks at first
FASTEST_SPAWN   EQU 30
HITS_PER_LEVEL  EQU 5               ; rocks shot before the game speeds up
START_LIVES     EQU 3
GAME_OVER_DEAF  EQU 100             ; frames the game-over screen ignores keys
RELEASE_DEAF    EQU 25              ; and at least this long after a switch goes

; --- screen layout ---
STATUS_ROW      EQU 0
CEILING_ROW     EQU 1
SKY_TOP         EQU 2
GROUND_ROW      EQU 15
PLAYER_MIN      EQU 1               ; cannon centre column limits
PLAYER_MAX      EQU SCREEN_COLUMNS-2
PLAYER_START    EQU 32
SCORE_COLUMN    EQU 6               ; fields of the status line
LIVES_COLUMN    EQU 19
BEST_COLUMN     EQU 27

; --- ReadStick's answers ---
STICK_NONE      EQU 0               ; neither direction, or both
STICK_LEFT      EQU 1
STICK_RIGHT     EQU 2

; --- mosaic glyphs (bit pairs per block row: 02/01, 08/04, 20/10, 80/40) ---
GLYPH_EMPTY     EQU 00h
GLYPH_CEILING   EQU 0C0h            ; bottom block row: a thin line
GLYPH_CANNON    EQU 0FFh            ; the barrel, a full cell
GLYPH_BASE      EQU 0F0h            ; lower half either side of the barrel
GLYPH_SHOT      EQU 28h             ; left column, middle two block rows
GLYPH_ROCK      EQU 0BDh            ; ragged lump

; --- rock table: ROCK_COUNT entries of ROCK_SIZE bytes ---
ROCK_COUNT      EQU 6
ROCK_SIZE       EQU 4
ROCK_ACTIVE     EQU 0               ; 0 free, 1 falling
ROCK_COLUMN     EQU 1
ROCK_ROW        EQU 2
ROCK_TIMER      EQU 3               ; frames until the next row

; --- variables, all set before use (nothing relies on memory contents) ---
VARIABLES       EQU 0B000h
seed            EQU VARIABLES+0     ; 2 bytes, never zero
score           EQU VARIABLES+2     ; 2 bytes
bestScore       EQU VARIABLES+4     ; 2 bytes
lives           EQU VARIABLES+6
nCount          EQU VARIABLES+7     ; N keys seen on the title screen
levelHits       EQU VARIABLES+8
playerColumn    EQU VARIABLES+9
playerTimer     EQU VARIABLES+10
shotActive      EQU VARIABLES+11
shotColumn      EQU VARIABLES+12
shotRow         EQU VARIABLES+13
shotTimer       EQU VARIABLES+14
spawnTimer      EQU VARIABLES+15
spawnDelay      EQU VARIABLES+16
fallDelay       EQU VARIABLES+17
stickLast       EQU VARIABLES+18    ; ReadStick's answer of the frame before
rocks           EQU VARIABLES+32    ; ROCK_COUNT * ROCK_SIZE bytes

        ORG PROGRAM_START

; The signature the firmware looks for: a jump over four marker bytes.
ProgramEntry:
        JR GameStart
        DEFB SIGNATURE_2, SIGNATURE_3, SIGNATURE_4, SIGNATURE_5

GameStart:
        LD SP,STACK_TOP
        LD HL,0ACE1h
        LD (seed),HL
        LD HL,0
        LD (bestScore),HL

; ---------------------------------------------------------------- title ---

; Screens are drawn in pieces, a HALT between them, so that no stretch of
; work outgrows one 30,000 T-state slice: then the game reaches every frame
; on the same slice at any speed setting from the default one up.
TitleScreen:
        CALL FW_CLEAR_SCREEN
        HALT
        LD HL,TitleTexts            ; a line a slice: the title has a lot
TitleDrawLoop:                      ; of text
        CALL PrintTextEntry
        HALT
        JR NZ,TitleDrawLoop
        LD HL,MOSAIC_WINDOW + 3*SCREEN_COLUMNS
        LD B,SCREEN_COLUMNS
        LD A,GLYPH_CEILING
        CALL FillCells
        LD HL,MOSAIC_WINDOW + 13*SCREEN_COLUMNS
        LD B,SCREEN_COLUMNS
        CALL FillCells
        XOR A
        LD (nCount),A

; Wait for two N keys.  The generator is stirred once a frame, so the rocks
; depend on how long the player took (but never on the R register).
TitleLoop:
        HALT
        CALL Random
        CALL FW_READ_KEY
        JR Z,TitleLoop
        CP KEY_N
        JR Z,TitleGotN
        CP KEY_SMALL_N
        JR NZ,TitleLoop
TitleGotN:
        LD HL,nCount
        INC (HL)
        LD A,(HL)
        CP 2
        JR NC,NewGame
        LD HL,OnceMoreText
        LD DE,TEXT_WINDOW + 11*SCREEN_COLUMNS + 22
        CALL FW_PRINT_STRING
        JR TitleLoop

; ------------------------------------------------------------- new game ---

NewGame:
        LD HL,0
        LD (score),HL
        LD A,START_LIVES
        LD (lives),A
        XOR A
        LD (levelHits),A
        LD (shotActive),A
        LD (stickLast),A            ; a switch held now counts as a fresh press
        LD A,PLAYER_START
        LD (playerColumn),A
        LD A,1
        LD (playerTimer),A
        LD A,START_SPAWN
        LD (spawnDelay),A
        LD (spawnTimer),A
        LD A,START_FALL
        LD (fallDelay),A
        LD HL,rocks                 ; every rock slot free
        LD B,ROCK_COUNT*ROCK_SIZE
        XOR A
ClearRocks:
        LD (HL),A
        INC HL
        DJNZ ClearRocks

        ; Spaces in the text window look the same as empty mosaic cells;
        ; everything the game draws later goes through the mosaic window.
        CALL FW_CLEAR_SCREEN
        HALT
        LD HL,MOSAIC_WINDOW + CEILING_ROW*SCREEN_COLUMNS
        LD B,SCREEN_COLUMNS
        LD A,GLYPH_CEILING
        CALL FillCells
        LD HL,StatusText
        LD DE,TEXT_WINDOW + STATUS_ROW*SCREEN_COLUMNS
        CALL FW_PRINT_STRING
        CALL ShowScore
        CALL ShowLives
        CALL ShowBest
        LD A,GLYPH_CANNON
        CALL DrawPlayer

; ------------------------------------------------------------ main loop ---

; One frame per time slice.
GameLoop:
        HALT
        CALL MovePlayer
        CALL MoveShot
        CALL SpawnRock
        CALL MoveRocks
        LD A,(lives)
        OR A
        JR NZ,GameLoop

; ------------------------------------------------------------ game over ---

GameOver:
        LD HL,(score)               ; keep the best score of this session
        LD DE,(bestScore)
        LD A,L
        SUB E
        LD A,H
        SBC A,D
        JR C,GameOverText
        LD (bestScore),HL
        CALL ShowBest
GameOverText:
        LD HL,GameOverTexts
        CALL PrintTextList
        LD HL,(score)
        LD DE,TEXT_WINDOW + 8*SCREEN_COLUMNS + 33
        CALL FW_PRINT_NUMBER
        ; Ignore keys for a second: the Right button types "R", and clicks
        ; made while playing are still queued.  Throw them away.  A switch
        ; still held from the game keeps the screen deaf until a moment after
        ; it is let go, for letting go of Right types "R" too.
        LD B,GAME_OVER_DEAF
GameOverDeaf:
        HALT
        CALL FW_READ_KEY
        CALL AnySwitchHeld
        JR Z,GameOverDeafFrame
        LD A,B
        CP RELEASE_DEAF
        JR NC,GameOverDeafFrame
        LD B,RELEASE_DEAF
GameOverDeafFrame:
        DJNZ GameOverDeaf
        LD HL,AgainText
        LD DE,TEXT_WINDOW + 10*SCREEN_COLUMNS + 20
        CALL FW_PRINT_STRING
GameOverLoop:
        HALT
        CALL Random
        CALL FW_READ_KEY
        JR Z,GameOverLoop
        CP KEY_R
        JP Z,NewGame
        CP KEY_SMALL_R
        JP Z,NewGame
        JR GameOverLoop

; ------------------------------------------------------------- routines ---

; MovePlayer: steps the cannon one column on the very frame Left or Right
; is pressed, then every PLAYER_DELAY frames while it stays held (both
; held: no move), so that the shortest tap moves it exactly one column;
; then fires if Fire is held and no shot is in the air.  Clobbers A, B, C,
; HL, flags.
MovePlayer:
        CALL ReadStick
        LD HL,stickLast
        LD A,(HL)
        LD (HL),B
        LD HL,playerTimer
        CP B
        JR Z,SameStick
        LD (HL),1                   ; a fresh press steps on this frame
SameStick:
        DEC (HL)
        JR NZ,CheckFire
        LD (HL),PLAYER_DELAY
        LD A,(playerColumn)
        LD C,A
        LD A,B
        CP STICK_LEFT
        JR NZ,NotLeft
        LD A,C
        CP PLAYER_MIN
        JR Z,CheckFire
        DEC C
        JR StepCannon
NotLeft:
        CP STICK_RIGHT
        JR NZ,CheckFire
        LD A,C
        CP PLAYER_MAX
        JR Z,CheckFire
        INC C
StepCannon:
        PUSH BC
        LD A,GLYPH_EMPTY
        CALL DrawPlayer
        POP BC
        LD A,C
        LD (playerColumn),A
        LD A,GLYPH_CANNON
        CALL DrawPlayer
CheckFire:
        LD A,(LATCH_FIRE)           ; FBh while held: only bit 2 goes low
        AND FIRE_BIT_MASK
        RET NZ
        LD A,(shotActive)
        OR A
        RET NZ
        ; The shot starts inside the cannon's own cell, undrawn, and moves
        ; into the sky on this very frame, where MoveShot checks for a rock.
        LD A,1
        LD (shotActive),A
        LD (shotTimer),A
        LD A,(playerColumn)
        LD (shotColumn),A
        LD A,GROUND_ROW
        LD (shotRow),A
        RET

; ReadStick: B = STICK_LEFT while Left alone is held, STICK_RIGHT while
; Right alone is, STICK_NONE otherwise.  Clobbers A, flags.
ReadStick:
        LD B,STICK_NONE
        LD A,(LATCH_LEFT)           ; 00h while held
        OR A
        JR NZ,ReadStickRight
        LD B,STICK_LEFT
ReadStickRight:
        LD A,(LATCH_RIGHT)          ; 00h while held
        OR A
        RET NZ
        LD A,B                      ; Right with Left is no direction
        OR A
        LD B,STICK_NONE
        RET NZ
        LD B,STICK_RIGHT
        RET

; AnySwitchHeld: NZ while Left, Right or Fire is held, Z when none is.
; Clobbers A, flags.
AnySwitchHeld:
        LD A,(LATCH_FIRE)           ; bit 2 low while held
        CPL
        AND FIRE_BIT_MASK
        RET NZ
        LD A,(LATCH_LEFT)
        OR A
        JR Z,SwitchIsHeld
        LD A,(LATCH_RIGHT)
        OR A
        JR Z,SwitchIsHeld
        XOR A                       ; Z: none held
        RET
SwitchIsHeld:
        OR 1                        ; NZ: held
        RET

; DrawPlayer: A = glyph for the barrel (GLYPH_CANNON to draw, GLYPH_EMPTY
; to erase); the base cells either side follow.  Clobbers A, B, C, HL.
DrawPlayer:
        PUSH AF
        LD A,(playerColumn)
        DEC A
        LD C,A
        LD B,GROUND_ROW
        CALL MosaicCell
        POP AF
        LD (HL),A                   ; all three cells get A ...
        INC HL
        INC HL
        LD (HL),A
        DEC HL
        LD (HL),A
        OR A
        RET Z
        LD A,GLYPH_BASE             ; ... and when drawing, the two sides
        DEC HL
        LD (HL),A
        INC HL
        INC HL
        LD (HL),A
        RET

; MoveShot: climbs the shot one row every SHOT_DELAY frames, ends it at the
; ceiling, and scores when it meets a rock.  Clobbers A, B, C, DE, HL, IX.
MoveShot:
        LD A,(shotActive)
        OR A
        RET Z
        LD HL,shotTimer
        DEC (HL)
        RET NZ
        LD (HL),SHOT_DELAY
        LD A,(shotRow)
        CP GROUND_ROW
        JR Z,ShotLeavesCannon       ; not drawn yet: nothing to erase
        LD B,A
        LD A,(shotColumn)
        LD C,A
        CALL MosaicCell
        LD (HL),GLYPH_EMPTY
ShotLeavesCannon:
        LD HL,shotRow
        DEC (HL)
        LD A,(HL)
        CP SKY_TOP
        JR C,ShotGone               ; reached the ceiling
        LD B,A
        LD A,(shotColumn)
        LD C,A
        CALL FindRock               ; a rock in the shot's new cell?
        JR NZ,DrawShot
        CALL DestroyRock
ShotGone:
        XOR A
        LD (shotActive),A
        RET
DrawShot:
        CALL MosaicCell
        LD (HL),GLYPH_SHOT
        RET

; FindRock: B = row, C = column.  Returns Z and IX = the falling rock in
; that cell, or NZ when there is none.  Clobbers A, DE, IX.
FindRock:
        LD IX,rocks
        LD DE,ROCK_SIZE
        LD A,ROCK_COUNT
FindRockLoop:
        PUSH AF
        LD A,(IX+ROCK_ACTIVE)
        OR A
        JR Z,FindRockNext
        LD A,(IX+ROCK_COLUMN)
        CP C
        JR NZ,FindRockNext
        LD A,(IX+ROCK_ROW)
        CP B
        JR NZ,FindRockNext
        POP AF
        CP A                        ; Z: found
        RET
FindRockNext:
        POP AF
        ADD IX,DE
        DEC A
        JR NZ,FindRockLoop
        INC A                       ; A = 1: NZ, not found
        RET

; DestroyRock: IX = a falling rock that has just been shot.  Frees it,
; erases its cell, adds 10 to the score and speeds the game up every
; HITS_PER_LEVEL rocks.  Clobbers A, B, C, DE, HL.
DestroyRock:
        LD (IX+ROCK_ACTIVE),0
        LD B,(IX+ROCK_ROW)
        LD C,(IX+ROCK_COLUMN)
        CALL MosaicCell
        LD (HL),GLYPH_EMPTY
        LD HL,(score)
        LD DE,10
        ADD HL,DE
        JR NC,ScoreKept
        LD HL,65530                 ; the counter stops rather than wraps
ScoreKept:
        LD (score),HL
        CALL ShowScore
        LD HL,levelHits
        INC (HL)
        LD A,(HL)
        CP HITS_PER_LEVEL
        RET C
        LD (HL),0
        LD HL,fallDelay
        LD A,(HL)
        CP FASTEST_FALL+1
        JR C,FallAtLimit
        DEC (HL)
FallAtLimit:
        LD HL,spawnDelay
        LD A,(HL)
        SUB 4
        CP FASTEST_SPAWN
        JR C,SpawnAtLimit
        LD (HL),A
SpawnAtLimit:
        RET

; SpawnRock: every spawnDelay frames puts a new rock at the top of the sky,
; in a random column the cannon can reach and that no other rock is falling
; in (so two rocks never share a cell).  If no slot is free or the column is taken it tries again
; next frame.  Clobbers A, B, C, DE, HL, IX.
SpawnRock:
        LD HL,spawnTimer
        DEC (HL)
        RET NZ
        LD (HL),1                   ; retry next frame unless placed below
        CALL Random
        AND SCREEN_COLUMNS-1
        CP PLAYER_MIN               ; only columns the cannon can aim at
        RET C
        CP PLAYER_MAX+1
        RET NC
        LD C,A
        LD A,(shotActive)           ; not onto the shot's column either:
        OR A                        ; a rock drawn over the shot would be
        JR Z,SpawnColumnFree        ; erased with it
        LD A,(shotColumn)
        CP C
        RET Z
SpawnColumnFree:
        LD IX,rocks                 ; is the column free of rocks?
        LD DE,ROCK_SIZE
        LD B,ROCK_COUNT
SpawnColumnLoop:
        LD A,(IX+ROCK_ACTIVE)
        OR A
        JR Z,SpawnColumnNext
        LD A,(IX+ROCK_COLUMN)
        CP C
        RET Z
SpawnColumnNext:
        ADD IX,DE
        DJNZ SpawnColumnLoop
        LD IX,rocks                 ; find a free slot
        LD B,ROCK_COUNT
SpawnSlotLoop:
        LD A,(IX+ROCK_ACTIVE)
        OR A
        JR Z,SpawnHere
        ADD IX,DE
        DJNZ SpawnSlotLoop
        RET
SpawnHere:
        LD (IX+ROCK_ACTIVE),1
        LD (IX+ROCK_COLUMN),C
        LD (IX+ROCK_ROW),SKY_TOP
        LD A,(fallDelay)
        LD (IX+ROCK_TIMER),A
        LD A,(spawnDelay)
        LD (spawnTimer),A
        LD B,SKY_TOP
        CALL MosaicCell
        LD (HL),GLYPH_ROCK
        RET

; MoveRocks: drops each falling rock one row when its timer runs out.  A
; rock that reaches the ground row lands and costs a life; one that moves
; onto the shot is destroyed.  Clobbers A, B, C, DE, HL, IX.
MoveRocks:
        LD IX,rocks
        LD B,ROCK_COUNT
MoveRocksLoop:
        PUSH BC
        LD A,(IX+ROCK_ACTIVE)
        OR A
        JR Z,MoveRocksNext
        DEC (IX+ROCK_TIMER)
        JR NZ,MoveRocksNext
        LD A,(fallDelay)
        LD (IX+ROCK_TIMER),A
        LD B,(IX+ROCK_ROW)
        LD C,(IX+ROCK_COLUMN)
        CALL MosaicCell
        LD (HL),GLYPH_EMPTY
        INC B
        LD (IX+ROCK_ROW),B
        LD A,B
        CP GROUND_ROW
        JR Z,RockLands
        LD A,(shotActive)           ; fell onto the shot?
        OR A
        JR Z,DrawRock
        LD A,(shotRow)
        CP B
        JR NZ,DrawRock
        LD A,(shotColumn)
        CP C
        JR NZ,DrawRock
        XOR A
        LD (shotActive),A
        CALL DestroyRock            ; erases the cell, which held the shot
        JR MoveRocksNext
DrawRock:
        LD DE,SCREEN_COLUMNS
        ADD HL,DE
        LD (HL),GLYPH_ROCK
        JR MoveRocksNext
RockLands:
        LD (IX+ROCK_ACTIVE),0
        LD HL,lives
        DEC (HL)
        CALL ShowLives
MoveRocksNext:
        LD DE,ROCK_SIZE
        ADD IX,DE
        POP BC
        DJNZ MoveRocksLoop
        RET

; MosaicCell: B = row 0..15, C = column 0..63.  Returns HL = the cell's
; address in the mosaic window (1000h + 64*row + column).  Clobbers A.
MosaicCell:
        LD A,B
        RRCA                        ; row bits 1..0 to bits 7..6,
        RRCA                        ; row bits 3..2 to bits 1..0
        LD H,A
        AND 0C0h
        OR C
        LD L,A
        LD A,H
        AND 03h
        OR MOSAIC_WINDOW/256
        LD H,A
        RET

; FillCells: HL = first cell address, B = count (0 means 256), A = value.
; Returns HL past the last cell.  Clobbers B.
FillCells:
        LD (HL),A
        INC HL
        DJNZ FillCells
        RET

; PrintTextList: HL = list of (cell address word, zero-terminated text)
; entries ended by a zero word.  Clobbers A, DE, HL.
PrintTextList:
        CALL PrintTextEntry
        JR NZ,PrintTextList
        RET

; PrintTextEntry: prints the entry of such a list at HL.  Returns HL at the
; next entry and NZ, or Z at the end of the list.  Clobbers A, DE.
PrintTextEntry:
        LD E,(HL)
        INC HL
        LD D,(HL)
        INC HL
        LD A,D
        OR E
        RET Z
        CALL FW_PRINT_STRING
        OR 1                        ; NZ: A is not needed any more
        RET

; ShowScore, ShowBest, ShowLives: refresh one field of the status line.
; Clobber A, BC, DE, HL.
ShowScore:
        LD HL,(score)
        LD DE,TEXT_WINDOW + STATUS_ROW*SCREEN_COLUMNS + SCORE_COLUMN
        JP FW_PRINT_NUMBER
ShowBest:
        LD HL,(bestScore)
        LD DE,TEXT_WINDOW + STATUS_ROW*SCREEN_COLUMNS + BEST_COLUMN
        JP FW_PRINT_NUMBER
ShowLives:
        LD A,(lives)
        ADD A,'0'
        LD (TEXT_WINDOW + STATUS_ROW*SCREEN_COLUMNS + LIVES_COLUMN),A
        RET

; Random: 16-bit xorshift (x ^= x << 7; x ^= x >> 9; x ^= x << 8) on the
; seed, which therefore never becomes zero.  Returns A = the new low byte.
; Clobbers B, HL, flags.
Random:
        LD HL,(seed)
        LD A,L                      ; high ^= (h << 7 | l >> 1)
        SRL A
        LD B,A
        LD A,H
        RRCA
        AND 80h
        OR B
        XOR H
        LD H,A
        LD A,L                      ; low ^= l << 7
        RRCA
        AND 80h
        XOR L
        LD L,A
        LD A,H                      ; low ^= high >> 1
        SRL A
        XOR L
        LD L,A
        XOR H                       ; high ^= low
        LD H,A
        LD (seed),HL
        LD A,L
        RET

; ---------------------------------------------------------------- texts ---

TitleTexts:
        DEFW TEXT_WINDOW + 1*SCREEN_COLUMNS + 25
        DEFB "METEOR DEFENCE", 0
        DEFW TEXT_WINDOW + 5*SCREEN_COLUMNS + 4
        DEFB "Rocks are falling on the city. Shoot them down!", 0
        DEFW TEXT_WINDOW + 7*SCREEN_COLUMNS + 4
        DEFB "LEFT and RIGHT move the cannon, FIRE shoots.", 0
        DEFW TEXT_WINDOW + 8*SCREEN_COLUMNS + 4
        DEFB "A rock shot scores 10; a rock that lands costs a life.", 0
        DEFW TEXT_WINDOW + 10*SCREEN_COLUMNS + 21
        DEFB "TYPE N TWICE TO START", 0
        DEFW TEXT_WINDOW + 15*SCREEN_COLUMNS + 13
        DEFB "A game for the 1978 homebrew computer", 0
        DEFW 0

OnceMoreText:
        DEFB "N once more to start", 0

StatusText:
        DEFB "SCORE 00000  LIVES 3  BEST 00000            METEOR DEFENCE", 0

GameOverTexts:
        DEFW TEXT_WINDOW + 6*SCREEN_COLUMNS + 24
        DEFB "                ", 0
        DEFW TEXT_WINDOW + 7*SCREEN_COLUMNS + 24
        DEFB "    GAME OVER   ", 0
        DEFW TEXT_WINDOW + 8*SCREEN_COLUMNS + 24
        DEFB "   SCORE        ", 0
        DEFW TEXT_WINDOW + 9*SCREEN_COLUMNS + 24
        DEFB "                ", 0
        DEFW 0

AgainText:
        DEFB " TYPE R TO PLAY AGAIN ", 0
