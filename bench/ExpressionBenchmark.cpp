// The cost of evaluating a compiled expression, as a breakpoint's condition is evaluated at
// every hit, beside the same test written in C++:
//
//   HandWritten       PC == C0B5H && the byte at B006H == 2, as C++ over the globals
//   Condition         "PC == GameLoop && (lives) == 2", compiled once
//   RegisterTest      "A == 3"
//   Arithmetic        "W(SP) == GameLoop + 3 || [HL & 0xFF00] == 0x0C00 && !F.Z"
//
// Each iteration evaluates once, alternating the machine between two states so that neither
// branch is the only one taken. Compare medians of repetitions.
#include <benchmark/benchmark.h>

#include <cstring>
#include <variant>

#include "core/CpuState.h"
#include "host/debug/Expression.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/SymbolTable.h"
#include "machine/MemoryBus.h"

namespace {

void SetUp() {
  std::memset(memory, 0, sizeof memory);
  CpuState = CpuRecord{};
  CpuState.sp = 0xBFF0;
  CpuState.hl = 0x0C41;
  Symbols().Clear();
  Symbols().Add("GameLoop", 0xC0B5, true);
  Symbols().Add("lives", 0xB006, true);
}

// Alternates PC between the loop and elsewhere, and the lives between 2 and 3.
void Alternate(int n) {
  CpuState.pc = (n & 1) ? 0xC0B5 : 0xC0B6;
  memory[0xB006] = static_cast<std::uint8_t>((n & 2) ? 2 : 3);
  CpuState.a = n & 3;
}

void HandWritten(benchmark::State& state) {
  SetUp();
  int n = 0;
  for (auto _ : state) {
    Alternate(n++);
    const bool hit = CpuState.pc == 0xC0B5 && DebugPeekByte(0xB006) == 2;
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(HandWritten);

void Evaluate(benchmark::State& state, const char* text) {
  SetUp();
  const Expression expression = std::get<Expression>(Expression::Compile(text));
  int n = 0;
  for (auto _ : state) {
    Alternate(n++);
    const ExpressionValue value = expression.Evaluate();
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK_CAPTURE(Evaluate, Condition, "PC == GameLoop && (lives) == 2");
BENCHMARK_CAPTURE(Evaluate, RegisterTest, "A == 3");
BENCHMARK_CAPTURE(Evaluate, Arithmetic, "W(SP) == GameLoop + 3 || [HL & 0xFF00] == 0x0C00 && !F.Z");

}  // namespace

BENCHMARK_MAIN();
