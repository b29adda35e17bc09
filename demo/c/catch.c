/* catch.c - catch the falling stars in the basket.
 *
 * Left and Right move the basket along the bottom row, Fire holds a star
 * still for a moment; every star caught scores one, every star missed costs
 * one of five lives. R starts a new game, N a game at double speed.
 */
#include "quorb.h"

#define BASKET_ROW (SCREEN_ROWS - 1)
#define BASKET_WIDTH 5
#define STAR_CODE '*'
#define BASKET_CODE '='
#define SPACE_CODE ' '

struct star {
  unsigned char row;
  unsigned char col;
};

static unsigned int seed = 12345;
unsigned int score;
signed char lives;
unsigned char basket;

static unsigned char next_random(unsigned char below)
{
  seed = seed * 109 + 89;
  return (unsigned char)((seed >> 8) % below);
}

static void draw_basket(unsigned char col, unsigned char code)
{
  unsigned char i;
  for (i = 0; i < BASKET_WIDTH; i++)
    TEXT_CELL(BASKET_ROW, col + i) = code;
}

static void new_star(struct star *s)
{
  s->row = 1;
  s->col = next_random(SCREEN_COLUMNS);
}

static void show_score(void)
{
  fw_print_number(score, CELL(0, 7));
  fw_print_number((unsigned int)lives, CELL(0, 22));
}

/* One game, a frame every `frames` slices; the key that cut it short, or 0. */
static unsigned char play(unsigned char frames)
{
  struct star s;
  score = 0;
  lives = 5;
  basket = (SCREEN_COLUMNS - BASKET_WIDTH) / 2;
  fw_clear_screen();
  fw_print_string("Score", CELL(0, 0));
  fw_print_string("Lives", CELL(0, 15));
  show_score();
  new_star(&s);
  while (lives > 0) {
    unsigned char key = fw_read_key();
    if (key == KEY_R || key == KEY_SMALL_R || key == KEY_N || key == KEY_SMALL_N)
      return key;
    draw_basket(basket, SPACE_CODE);
    if (LEFT_HELD && basket > 0)
      basket--;
    if (RIGHT_HELD && basket < SCREEN_COLUMNS - BASKET_WIDTH)
      basket++;
    draw_basket(basket, BASKET_CODE);
    TEXT_CELL(s.row, s.col) = SPACE_CODE;
    if (!FIRE_HELD)
      s.row++;
    if (s.row == BASKET_ROW) {
      if (s.col >= basket && s.col < basket + BASKET_WIDTH)
        score++;
      else
        lives--;
      show_score();
      new_star(&s);
    }
    TEXT_CELL(s.row, s.col) = STAR_CODE;
    fw_wait_frames(frames);
  }
  fw_print_string("Game over: R or N to play again", CELL(7, 16));
  return 0;
}

void main(void)
{
  unsigned char key = KEY_R;
  for (;;) {
    if (key == KEY_R || key == KEY_SMALL_R) {
      key = play(6);
    } else if (key == KEY_N || key == KEY_SMALL_N) {
      key = play(3);
    } else {
      key = fw_read_key();
      fw_wait_frames(1);
    }
  }
}
