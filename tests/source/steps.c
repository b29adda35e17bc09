/* steps.c - the C program of the line-table tests: a loop, a call, and locals held in
 * registers and on the stack, signed and unsigned, and a pointer. */
int total;
unsigned char counter;

static int add(int a, int b)
{
  int sum = a + b;
  return sum;
}

int scale(const unsigned char *p, signed char step, unsigned int n)
{
  long acc = 0;
  unsigned int i;
  volatile signed char neg = step;
  for (i = 0; i < n; i++) {
    acc += p[i] * neg;
  }
  return (int)acc;
}

void main(void)
{
  unsigned char data[4] = {1, 2, 3, 4};
  int i;
  for (i = 0; i < 3; i++) {
    total = add(total, i);
  }
  total = scale(data, -2, 4);
  counter = 200;
  for (;;) {
  }
}
