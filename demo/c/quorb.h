/* quorb.h - the machine for a C program built with SDCC (sdcc -mz80), with crt0.s.
 *
 * The display: 64 x 16 character cells. A byte stored at TEXT_CELL(row, col)
 * shows the font character of that code; stored at MOSAIC_CELL(row, col) it
 * shows a 2 x 4 block pattern (bit 1/0 top row left/right, 3/2, 5/4, 7/6).
 * Font codes: capitals are 01h..1Ah, small letters 41h..5Ah, digits and
 * punctuation keep their ASCII codes, 20h is a space; fw_print_string takes
 * plain ASCII and translates the letters.
 *
 * The joystick switches are bytes of memory: LEFT_HELD and RIGHT_HELD read 00h
 * while held, FIRE_HELD has bit 2 low; all read FFh when idle. Typed keys
 * arrive one at a time at port 00FFh (fw_read_key reads them).
 *
 * There are no interrupts: a HALT ends the 10 ms time slice, so
 * fw_wait_frames(1) paces a program at 100 frames a second.
 */
#ifndef QUORB_H
#define QUORB_H

#define SCREEN_COLUMNS 64
#define SCREEN_ROWS 16
#define TEXT_WINDOW ((volatile unsigned char*)0x0C00)
#define MOSAIC_WINDOW ((volatile unsigned char*)0x1000)
#define TEXT_CELL(row, col) (TEXT_WINDOW[(row)*SCREEN_COLUMNS + (col)])
#define MOSAIC_CELL(row, col) (MOSAIC_WINDOW[(row)*SCREEN_COLUMNS + (col)])
/* The cell address fw_print_string and fw_print_number take. */
#define CELL(row, col) (0x0C00u + (row)*SCREEN_COLUMNS + (col))

#define LATCH_FIRE (*(volatile unsigned char*)0x1C00)
#define LATCH_LEFT (*(volatile unsigned char*)0x1C01)
#define LATCH_RIGHT (*(volatile unsigned char*)0x1C1D)
#define FIRE_HELD ((LATCH_FIRE & 0x04) == 0)
#define LEFT_HELD (LATCH_LEFT == 0)
#define RIGHT_HELD (LATCH_RIGHT == 0)

/* Key codes as they arrive at the port. */
#define KEY_N 0x0E
#define KEY_R 0x12
#define KEY_SMALL_N 0x4E
#define KEY_SMALL_R 0x52

/* The firmware's routines (crt0.s calls them). */
void fw_print_string(const char* text, unsigned int cell) __sdcccall(0);
void fw_clear_screen(void) __sdcccall(0);
unsigned char fw_read_key(void) __sdcccall(0);
void fw_print_number(unsigned int value, unsigned int cell) __sdcccall(0);
void fw_wait_frames(unsigned int frames) __sdcccall(0);

#endif
