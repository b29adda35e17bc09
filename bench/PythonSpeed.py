"""The quorb module's speed (run it with the interpreter the module was built for):

    PYTHONPATH=build/python /usr/bin/python3 bench/PythonSpeed.py build/bench

  run     m.run(ticks=N) on bench/mix.bin and bench/suite.bin at the top of the slider, with
          the history on as the module keeps it, against the plain tick (Execute) run N times
          from the same module; rounds interleaved, medians and their ratio
  call    m.call of a ten-instruction routine (nine NOPs and a RET): the median cost of one
          call in microseconds, over rounds of many calls
"""
import statistics
import sys
import time

import quorb
from quorb import _quorb

TOP_BUDGET = 199000
ROUNDS = 15


def timed(action):
    start = time.perf_counter()
    action()
    return time.perf_counter() - start


def run_against_execute(image, ticks=200):
    plain, run = [], []
    for _ in range(ROUNDS):
        m = quorb.Machine(rom=image)
        run.append(timed(lambda: m.run(ticks=ticks, budget=TOP_BUDGET)))
        quorb.Machine(rom=image)
        plain.append(timed(lambda: _quorb._execute_ticks(ticks, TOP_BUDGET)))
    p, r = statistics.median(plain), statistics.median(run)
    rate = ticks * TOP_BUDGET / p / 1e6
    print(f"{image}: Execute {p * 1e3:.2f} ms, m.run {r * 1e3:.2f} ms for {ticks} ticks "
          f"(Execute {rate:.0f} MT/s); m.run / Execute = {r / p:.3f}")


def call_cost(calls=20000):
    m = quorb.Machine()
    m.mem[0x8000:0x800A] = bytes([0x00] * 9 + [0xC9])
    m.sp = 0xF000
    assert m.call(0x8000).instructions == 10
    costs = []
    for _ in range(ROUNDS):
        seconds = timed(lambda: [m.call(0x8000) for _ in range(calls)])
        costs.append(seconds / calls * 1e6)
    print(f"m.call of ten instructions: median {statistics.median(costs):.2f} us a call "
          f"(min {min(costs):.2f}, max {max(costs):.2f})")


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build/bench"
    for name in ("mix.bin", "suite.bin"):
        run_against_execute(f"{folder}/{name}")
    call_cost()


if __name__ == "__main__":
    main()
