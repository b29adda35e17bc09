// Fuzz target: the texts people type and the symbol files they name. The input is a symbol
// file, a NUL byte, then lines; each line is compiled as an expression, as a logpoint
// message, read as an address and as the text of a breakpoint, a watchpoint and a logpoint,
// over the names the file gave and a machine whose memory and registers come from the input
// too.
//
// Nothing may crash or read out of bounds; a refused text's error column must lie within it
// (or one past its end); every name the table keeps must be a name; a compiled expression
// must evaluate, to a value or a reported failure with a column inside the text; a point's
// text must give a point within memory, or an error at a column inside it (0: an address
// alone); and the
// disassembler must put names only where the text stays short and well formed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>

#include "FuzzCheck.h"
#include "core/CpuState.h"
#include "host/debug/Disassembler.h"
#include "host/debug/Expression.h"
#include "host/debug/MessageTemplate.h"
#include "host/debug/PointText.h"
#include "host/examine/AddressText.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "machine/MemoryBus.h"

namespace {

void CheckColumn(int column, std::string_view text) {
  Check(column >= 1 && static_cast<std::size_t>(column) <= text.size() + 1);
}

void TryLine(std::string_view line) {
  auto compiled = Expression::Compile(line);
  if (const auto* error = std::get_if<ExpressionError>(&compiled)) {
    CheckColumn(error->column, line);
    Check(!error->message.empty());
  } else {
    const ExpressionValue value = std::get<Expression>(compiled).Evaluate();
    if (!value.ok()) CheckColumn(value.column, line);
  }
  auto message = MessageTemplate::Compile(line);
  if (const auto* error = std::get_if<ExpressionError>(&message)) {
    CheckColumn(error->column, line);
  } else {
    ExpressionValue failure;
    std::get<MessageTemplate>(message).Format(&failure);
    if (!failure.ok()) CheckColumn(failure.column, line);
  }
  const AddressReading address = ReadAddress(line);
  Check(address.address ? *address.address >= 0 && *address.address <= 0xFFFF
                        : !address.error.empty());
  for (const PointTextKind what :
       {PointTextKind::kBreakpoint, PointTextKind::kWatchpoint, PointTextKind::kLogpoint}) {
    const auto point = ParsePointText(line, what);
    if (const auto* error = std::get_if<ExpressionError>(&point)) {
      if (error->column != 0) CheckColumn(error->column, line);
      Check(!error->message.empty());
    } else {
      const PointSpec& given = std::get<PointSpec>(point);
      Check(given.first >= 0 && given.first <= given.last && given.last <= 0xFFFF);
      Check(given.hitCount >= 0);
      Check((what == PointTextKind::kBreakpoint) == (given.kind == PointKind::kBreakpoint) ||
            what == PointTextKind::kLogpoint);
      Check(given.message.empty() != (what == PointTextKind::kLogpoint));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view symbols = input.substr(0, split);
  std::string_view lines = split == std::string_view::npos ? "" : input.substr(split + 1);

  Symbols().Clear();
  for (const std::string& warning : ReadSymbolText(symbols, "fuzz.sym", Symbols())) {
    Check(warning.rfind("fuzz.sym:", 0) == 0);
  }
  for (const Symbol& symbol : Symbols().All()) {
    Check(IsName(symbol.name) && !IsReservedName(symbol.name));
    Check(symbol.value >= 0 && symbol.value <= 0xFFFF);
  }

  // Memory and registers from the input, repeated.
  for (int k = 0; k < 0x10000; ++k) memory[k] = size == 0 ? 0 : data[k % size];
  std::memcpy(&CpuState, memory, sizeof CpuState);
  CpuRecord& s = CpuState;
  for (std::int32_t* byte : {&s.a, &s.b, &s.c, &s.i}) *byte &= 0xFF;
  for (std::int32_t* word :
       {&s.hl, &s.de, &s.altAF, &s.altHL, &s.altBC, &s.altDE, &s.ix, &s.iy, &s.idx, &s.sp, &s.pc}) {
    *word &= 0xFFFF;
  }
  for (std::uint8_t* flag :
       {&s.flagS, &s.flagZ, &s.flag5, &s.flagH, &s.flag3, &s.flagPV, &s.flagN, &s.flagC}) {
    *flag &= 1;
  }

  while (!lines.empty()) {
    const std::size_t end = lines.find('\n');
    TryLine(lines.substr(0, end));
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
  }

  // Named operands keep the listing line's shape.
  for (int address = 0; address < 0x10000; address += 257) {
    const DisassembledInstruction d = Disassemble(address);
    Check(!d.text.empty());
    Check(ListingLine(d).compare(19, std::string::npos, d.text) == 0);
  }
  return 0;
}
