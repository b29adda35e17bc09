// The disassembler against the assembler and against the processor.
//
// Every instruction form of every page (main, CB, ED, DD and FD, DD CB and FD CB) is placed
// in memory with operand bytes from a fixed pseudo-random sequence, disassembled, and the
// texts assembled by pasmo in one file: the bytes pasmo makes must be the bytes in memory.
// Forms pasmo has no spelling for are in a table with the reason and, where pasmo spells a
// twin that the processor runs the same way, that twin is assembled instead. Each form is
// also run once by the processor, which must fetch exactly the bytes the disassembler
// claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "TestMachine.h"
#include "host/debug/Disassembler.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/SymbolTable.h"

namespace {

namespace fs = std::filesystem;

struct Form {
  int address;
  std::vector<int> bytes;  // prefix(es), opcode and operands as placed in memory
};

// Each form gets an 8-byte slot from 0x8000 up, so relative jumps stay in range.
constexpr int kFirstSlot = 0x8000;
constexpr int kSlot = 8;

std::vector<Form> AllForms() {
  std::vector<Form> forms;
  unsigned seed = 12345;
  auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0xFF);
  };
  auto add = [&](std::vector<int> head) {
    while (head.size() < 4) head.push_back(random());
    forms.push_back({kFirstSlot + static_cast<int>(forms.size()) * kSlot, head});
  };
  for (int op = 0; op < 256; ++op) {
    if (op != 0xCB && op != 0xDD && op != 0xED && op != 0xFD) add({op});
    add({0xCB, op});
    add({0xED, op});
    for (const int prefix : {0xDD, 0xFD}) {
      if (op != 0xCB) add({prefix, op});
      add({prefix, 0xCB, random(), op});
    }
  }
  return forms;
}

// A form pasmo cannot spell as the disassembler shows it: why, and the twin that pasmo can
// assemble and the processor runs identically (empty text: none exists).
struct Exception {
  const char* reason;
  std::string twinText;
  std::vector<int> twinBytes;
};

bool IsIndexBitForm(const Form& f) {
  return (f.bytes[0] == 0xDD || f.bytes[0] == 0xFD) && f.bytes[1] == 0xCB;
}

std::optional<Exception> PasmoException(const Form& f, const DisassembledInstruction& d) {
  const int op = f.bytes[1];
  if (f.bytes[0] == 0xED) {
    // The duplicate opcodes of the ED page, and their documented twins.
    if ((op & 0xC7) == 0x44 && op != 0x44)
      return Exception{"duplicate NEG; pasmo spells only ED 44", d.text, {0xED, 0x44}};
    if ((op & 0xC7) == 0x45 && op != 0x45 && op != 0x4D)
      return Exception{"duplicate RETN/RETI; pasmo spells only ED 45 and ED 4D",
                       d.text,
                       {0xED, (op & 0x08) ? 0x4D : 0x45}};
    if (op == 0x4E || op == 0x66 || op == 0x6E || op == 0x76 || op == 0x7E) {
      static const int kTwin[4] = {0x46, 0x46, 0x56, 0x5E};
      return Exception{
          "duplicate IM; pasmo spells only ED 46, 56, 5E", d.text, {0xED, kTwin[(op >> 3) & 3]}};
    }
    if (op == 0x63 || op == 0x6B)
      return Exception{"ED form of LD (nn),HL / LD HL,(nn); pasmo makes the 3-byte form",
                       d.text,
                       {op == 0x63 ? 0x22 : 0x2A, f.bytes[2], f.bytes[3]}};
    if (op == 0x70 || op == 0x71) return Exception{"IN (C) and OUT (C),0: no pasmo syntax", "", {}};
  }
  if (IsIndexBitForm(f) && (f.bytes[3] & 7) != 6) {
    std::vector<int> twin = {f.bytes[0], 0xCB, f.bytes[2], (f.bytes[3] & 0xF8) | 6};
    if ((f.bytes[3] >> 6) == 1)
      return Exception{"duplicate BIT n,(IX+d); pasmo spells only register field 6", d.text, twin};
    // The text ends in ",r", the register that also receives the result.
    return Exception{"result also stored in a register: no pasmo syntax; twin without it",
                     d.text.substr(0, d.text.size() - 2), twin};
  }
  return std::nullopt;
}

std::string Hex(const std::vector<int>& bytes) {
  std::string text;
  char pair[4];
  for (const int b : bytes) {
    std::snprintf(pair, sizeof pair, "%02X ", b);
    text += pair;
  }
  return text;
}

class Disassembler : public TestMachine {
 protected:
  void TearDown() override {
    Symbols().Clear();
    TestMachine::TearDown();
  }
  static void Place(const Form& f) {
    for (std::size_t k = 0; k < f.bytes.size(); ++k)
      memory[(f.address + k) & 0xFFFF] = static_cast<std::uint8_t>(f.bytes[k]);
  }
  static void RoundTripThroughPasmo();
};

// Every form is placed in memory and its listing text, with the label lines the listing
// gives before it, assembled by pasmo in one file, the names the texts use given to pasmo
// as EQUs unless a label line defines them; the bytes must be the ones in memory.
void Disassembler::RoundTripThroughPasmo() {
  const std::vector<Form> forms = AllForms();
  for (const Form& f : forms) Place(f);

  struct Expected {
    const Form* form;
    std::string text;
    std::vector<int> bytes;
  };
  std::vector<Expected> expected;
  std::string body;
  std::set<std::string> labelled;
  int unspellable = 0;
  for (const Form& f : forms) {
    const DisassembledInstruction d = Disassemble(f.address);
    ASSERT_GE(d.length, 1);
    ASSERT_LE(d.length, 4);
    std::vector<int> bytes(f.bytes.begin(), f.bytes.begin() + d.length);
    std::string text = d.text;
    if (const auto exception = PasmoException(f, d)) {
      if (exception->twinText.empty()) {
        ++unspellable;
        continue;
      }
      text = exception->twinText;
      bytes = exception->twinBytes;
    }
    body += "\tORG " + std::to_string(f.address) + "\n";
    for (const std::string& label : LabelLines(f.address)) {
      body += label + "\n";
      labelled.insert(label.substr(0, label.size() - 1));
    }
    body += "\t" + text + "\n";
    expected.push_back({&f, text, bytes});
  }
  EXPECT_EQ(unspellable, 2);  // IN (C) and OUT (C),0

  const fs::path dir = FreshTestFolder("quorb-disasm");
  std::ofstream source(dir / "forms.asm");
  for (const Symbol& symbol : Symbols().All()) {
    if (labelled.count(symbol.name) == 0) source << symbol.name << " EQU " << symbol.value << "\n";
  }
  source << body;
  source.close();
  const RunResult pasmo = RunBounded(dir, {PASMO, "--bin", "forms.asm", "forms.bin"}, 60);
  ASSERT_EQ(pasmo.status, 0) << pasmo.out << pasmo.err;
  const std::string assembled = Slurp(dir / "forms.bin");
  fs::remove_all(dir);

  for (const Expected& e : expected) {
    const std::size_t offset = static_cast<std::size_t>(e.form->address - kFirstSlot);
    std::vector<int> got;
    for (std::size_t k = 0; k < e.bytes.size() && offset + k < assembled.size(); ++k)
      got.push_back(static_cast<std::uint8_t>(assembled[offset + k]));
    EXPECT_EQ(Hex(got), Hex(e.bytes)) << "form " << Hex(e.form->bytes) << "text '" << e.text << "'";
  }
}

TEST_F(Disassembler, EveryFormRoundTripsThroughPasmo) {
  RoundTripThroughPasmo();
}

// With a name for every value (labels and constants, some values with two labels), each
// operand that takes a name has one and the forms still assemble to their bytes.
TEST_F(Disassembler, EveryFormWithNamesRoundTripsThroughPasmo) {
  SymbolTable& names = Symbols();
  char name[16];
  for (int value = 0; value < 0x10000; ++value) {
    std::snprintf(name, sizeof name, value % 3 == 0 ? "lab%04X" : "CON%04X", value);
    names.Add(name, value, value % 3 == 0);
    std::snprintf(name, sizeof name, "also%04X", value);
    if (value % 5 == 0) names.Add(name, value, true);
  }
  RoundTripThroughPasmo();
  int named = 0;
  int labelLines = 0;
  for (const Form& f : AllForms()) {
    const std::string text = Disassemble(f.address).text;
    named += text.find("lab") != std::string::npos || text.find("CON") != std::string::npos ||
             text.find("also") != std::string::npos;
    labelLines += static_cast<int>(LabelLines(f.address).size());
  }
  EXPECT_GT(named, 40) << named;
  EXPECT_GT(labelLines, 100) << labelLines;
}

// The processor fetches exactly the instruction's bytes: with the flags all clear and all
// set, a form that does not jump leaves PC just past what the disassembler read. A DD or FD
// prefix that is given back is a step of its own, one byte long, in both.
TEST_F(Disassembler, LengthIsWhatTheProcessorFetches) {
  for (const Form& f : AllForms()) {
    Place(f);
    const DisassembledInstruction d = Disassemble(f.address);
    const std::string& t = d.text;
    auto starts = [&t](const char* p) { return t.rfind(p, 0) == 0; };
    if (starts("LDIR") || starts("LDDR") || starts("CPIR") || starts("CPDR") || starts("INIR") ||
        starts("INDR") || starts("OTIR") || starts("OTDR")) {
      continue;  // they go back onto their prefix until the count runs out
    }
    bool fell = false;
    for (const int flags : {0x00, 0xFF}) {
      Place(f);
      CpuState.pc = f.address;
      CpuState.sp = 0x4000;
      UnpackFlags(flags);
      CpuState.b = 1;  // DJNZ falls through
      Execute(1);
      fell = fell || CpuState.pc == ((f.address + d.length) & 0xFFFF);
    }
    // A conditional jump, call or return falls through under one of the two flag states;
    // the unconditional ones never do.
    const bool transfers =
        starts("JP") || starts("JR") || starts("CALL") || starts("RET") || starts("RST");
    const bool conditional =
        (t.find(',') != std::string::npos && !starts("JP (")) || starts("RET ");
    if (!transfers || conditional) {
      EXPECT_TRUE(fell) << Hex(f.bytes) << t << " length " << d.length;
    }
  }
}

// Each form's T-states as the listing gives them are what the processor takes: run with the
// flags all clear and all set, and with counts that make DJNZ and the repeating block
// instructions go on and stop, every time it takes is one of the two, and a conditional form
// shows both.
TEST_F(Disassembler, TimesAreWhatTheProcessorTakes) {
  int timed = 0;
  for (const Form& f : AllForms()) {
    Place(f);
    const DisassembledInstruction d = Disassemble(f.address);
    if (d.times.time == 0) continue;  // reported and skipped
    ++timed;
    std::set<int> seen;
    for (const int flags : {0x00, 0xFF}) {
      for (const int count : {0x0001, 0x0102}) {
        Place(f);
        CpuState.pc = f.address;
        CpuState.sp = 0x4000;
        UnpackFlags(flags);
        CpuState.a = 0x5A;
        CpuState.b = count >> 8;    // DJNZ: 0 loops, 1 falls through; INIR the same
        CpuState.c = count & 0xFF;  // LDIR: BC 1 stops, 102H goes on
        seen.insert(Execute(1));
      }
    }
    std::set<int> listed = {d.times.time};
    if (d.times.other != 0) listed.insert(d.times.other);
    EXPECT_EQ(seen, listed) << Hex(f.bytes) << d.text << " " << TimesText(d.times);
  }
  EXPECT_GT(timed, 1000);
}

struct TextCase {
  const char* name;
  int address;
  std::vector<int> bytes;
  const char* line;
};

class DisassemblerText : public Disassembler, public ::testing::WithParamInterface<TextCase> {};

TEST_P(DisassemblerText, ListingLine) {
  const TextCase& c = GetParam();
  for (std::size_t k = 0; k < c.bytes.size(); ++k)
    memory[(c.address + k) & 0xFFFF] = static_cast<std::uint8_t>(c.bytes[k]);
  EXPECT_EQ(ListingLine(Disassemble(c.address)), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DisassemblerText,
    ::testing::Values(
        TextCase{"index store immediate",
                 0xC000,
                 {0xDD, 0x36, 0x05, 0xFF},
                 "C000  DD 36 05 FF  LD (IX+5),0FFH"},
        TextCase{"one byte", 0x0100, {0x00}, "0100  00           NOP"},
        TextCase{
            "negative displacement", 0x0100, {0xFD, 0x7E, 0xFB}, "0100  FD 7E FB     LD A,(IY-5)"},
        TextCase{
            "displacement -128", 0x0100, {0xDD, 0x86, 0x80}, "0100  DD 86 80     ADD A,(IX-80H)"},
        TextCase{"displacement 0", 0x0100, {0xDD, 0x34, 0x00}, "0100  DD 34 00     INC (IX)"},
        TextCase{"H stays H beside (IX+d)",
                 0x0100,
                 {0xDD, 0x66, 0x10},
                 "0100  DD 66 10     LD H,(IX+10H)"},
        TextCase{"halves", 0x0100, {0xDD, 0x65}, "0100  DD 65        LD IXH,IXL"},
        TextCase{"relative target", 0xC000, {0x20, 0x02}, "C000  20 02        JR NZ,0C004H"},
        TextCase{"relative to itself", 0x0200, {0x18, 0xFE}, "0200  18 FE        JR 200H"},
        TextCase{"relative wraps below 0", 0x0000, {0x18, 0x80}, "0000  18 80        JR 0FF82H"},
        TextCase{"DJNZ back", 0x1000 + 0x500, {0x10, 0xFC}, "1500  10 FC        DJNZ 14FEH"},
        TextCase{"RST", 0x0000, {0xFF}, "0000  FF           RST 38H"},
        TextCase{"RST 8", 0x0000, {0xCF}, "0000  CF           RST 8"},
        TextCase{"port", 0x0000, {0xDB, 0xFF}, "0000  DB FF        IN A,(0FFH)"},
        TextCase{"word", 0x0000, {0x21, 0x00, 0xC0}, "0000  21 00 C0     LD HL,0C000H"},
        TextCase{"small word", 0x0000, {0x31, 0x09, 0x00}, "0000  31 09 00     LD SP,9"},
        TextCase{"ED word", 0x0000, {0xED, 0x73, 0x34, 0x12}, "0000  ED 73 34 12  LD (1234H),SP"},
        TextCase{"SLL", 0x0000, {0xCB, 0x37}, "0000  CB 37        SLL A"},
        TextCase{"index bit copies into B",
                 0x0000,
                 {0xDD, 0xCB, 0x05, 0x00},
                 "0000  DD CB 05 00  RLC (IX+5),B"},
        TextCase{"index SET copies into A",
                 0x0000,
                 {0xFD, 0xCB, 0xFE, 0xC7},
                 "0000  FD CB FE C7  SET 0,(IY-2),A"},
        TextCase{"index BIT never copies",
                 0x0000,
                 {0xDD, 0xCB, 0x05, 0x41},
                 "0000  DD CB 05 41  BIT 0,(IX+5)"},
        TextCase{"IN (C)", 0x0000, {0xED, 0x70}, "0000  ED 70        IN (C)"},
        TextCase{"OUT (C),0", 0x0000, {0xED, 0x71}, "0000  ED 71        OUT (C),0"},
        TextCase{"ED unknown",
                 0x0000,
                 {0xED, 0x77},
                 "0000  ED 77        DB 0EDH,77H ; unknown, skipped"},
        TextCase{"ED unknown high",
                 0x0000,
                 {0xED, 0xFF},
                 "0000  ED FF        DB 0EDH,0FFH ; unknown, skipped"},
        TextCase{"ED without instruction",
                 0x0000,
                 {0xED, 0x00},
                 "0000  ED 00        DB 0EDH,00H ; no operation"},
        TextCase{"prefix given back",
                 0x0000,
                 {0xDD, 0x00},
                 "0000  DD           DB 0DDH ; prefix ignored"},
        TextCase{"prefix before prefix",
                 0x0000,
                 {0xDD, 0xDD, 0x21, 0x34, 0x12},
                 "0000  DD           DB 0DDH ; prefix ignored"},
        TextCase{"prefix before ED",
                 0x0000,
                 {0xFD, 0xED, 0xB0},
                 "0000  FD           DB 0FDH ; prefix ignored"},
        TextCase{"index unknown HALT",
                 0x0000,
                 {0xDD, 0x76},
                 "0000  DD 76        DB 0DDH,76H ; unknown, skipped"},
        TextCase{"FD after DD",
                 0x0000,
                 {0xDD, 0xFD, 0x21},
                 "0000  DD FD        DB 0DDH,0FDH ; unknown, skipped"},
        TextCase{"wraps at 0xFFFF", 0xFFFF, {0x21, 0x34, 0x12}, "FFFF  21 34 12     LD HL,1234H"},
        TextCase{"index wraps", 0xFFFE, {0xDD, 0xCB, 0x01, 0x06}, "FFFE  DD CB 01 06  RLC (IX+1)"},
        TextCase{"EX AF", 0x0000, {0x08}, "0000  08           EX AF,AF'"},
        TextCase{"EX (SP),IY", 0x0000, {0xFD, 0xE3}, "0000  FD E3        EX (SP),IY"}),
    NameOfCase{});

// Names replace the numbers that are addresses: jump and call targets and operands in
// parentheses always, 16-bit immediates from 100H up; below 100H only labels, and never an
// 8-bit operand. Label lines come before labels, not constants.
TEST_F(Disassembler, NamesGoWhereTheOperandIsAnAddress) {
  SymbolTable& names = Symbols();
  names.Add("GameLoop", 0xC0B5, true);
  names.Add("Again", 0xC0B5, true);
  names.Add("lives", 0xB006, true);
  names.Add("TEXT_WINDOW", 0x0C00, false);
  names.Add("Boot", 0x0040, true);
  names.Add("Reset", 0x0000, true);
  names.Add("SCREEN_ROWS", 0x0010, false);
  names.Add("KEY_PORT", 0x00FF, false);
  names.Add("FW_PRINT_STRING", 0x0008, false);
  const struct {
    int address;
    std::vector<int> bytes;
    const char* text;
  } cases[] = {
      {0x8000, {0xCD, 0xB5, 0xC0}, "CALL GameLoop"},
      {0x8000, {0xC4, 0xB5, 0xC0}, "CALL NZ,GameLoop"},
      // A call goes to code: a name in capitals below 100H is the firmware's entry point.
      {0x8000, {0xCD, 0x08, 0x00}, "CALL FW_PRINT_STRING"},
      {0x8000, {0xDC, 0x08, 0x00}, "CALL C,FW_PRINT_STRING"},
      {0x8000, {0xCD, 0x10, 0x00}, "CALL SCREEN_ROWS"},
      {0x8000, {0x21, 0x08, 0x00}, "LD HL,8"},
      {0x8000, {0x3A, 0x08, 0x00}, "LD A,(8)"},
      {0x8000, {0xC3, 0x40, 0x00}, "JP Boot"},
      {0x8000, {0xCA, 0x10, 0x00}, "JP Z,10H"},
      {0x8000, {0xC3, 0x34, 0x12}, "JP 1234H"},
      {0xC0C6, {0x20, 0xED}, "JR NZ,GameLoop"},
      {0xC0B7, {0x10, 0xFC}, "DJNZ GameLoop"},
      {0x8000, {0x3A, 0x06, 0xB0}, "LD A,(lives)"},
      {0x8000, {0x32, 0x00, 0x0C}, "LD (TEXT_WINDOW),A"},
      {0x8000, {0xDD, 0x2A, 0x06, 0xB0}, "LD IX,(lives)"},
      {0x8000, {0xED, 0x43, 0x06, 0xB0}, "LD (lives),BC"},
      {0x8000, {0x3A, 0x40, 0x00}, "LD A,(Boot)"},
      {0x8000, {0x3A, 0x10, 0x00}, "LD A,(10H)"},
      {0x8000, {0x21, 0x00, 0x0C}, "LD HL,TEXT_WINDOW"},
      {0x8000, {0x31, 0xB5, 0xC0}, "LD SP,GameLoop"},
      {0x8000, {0x21, 0x00, 0x00}, "LD HL,0"},
      {0x8000, {0x01, 0x40, 0x00}, "LD BC,40H"},
      {0x8000, {0x3E, 0x10}, "LD A,10H"},
      {0x8000, {0xDB, 0xFF}, "IN A,(0FFH)"},
      {0x8000, {0xD7}, "RST 10H"},
      {0x8000, {0xDD, 0x36, 0x10, 0x40}, "LD (IX+10H),40H"},
  };
  for (const auto& c : cases) {
    for (std::size_t k = 0; k < c.bytes.size(); ++k)
      memory[(c.address + k) & 0xFFFF] = static_cast<std::uint8_t>(c.bytes[k]);
    EXPECT_EQ(Disassemble(c.address).text, c.text);
  }
  EXPECT_EQ(LabelLines(0xC0B5), (std::vector<std::string>{"GameLoop:", "Again:"}));
  EXPECT_EQ(LabelLines(0x0C00), std::vector<std::string>{});
  EXPECT_EQ(LabelLines(0xC0B6), std::vector<std::string>{});
}

// A debugger look: display-window bytes come from the cells the machine would read, and no
// access map is marked by disassembling all 65,536 start addresses of a random image, each
// instruction 1 to 4 bytes read from its own address on, wrapping at 0xFFFF.
TEST_F(Disassembler, EveryStartAddressReadsCellsAndMarksNoMap) {
  memory[0x0C00] = 0x00;
  videoCells[0] = 0x100 + 0x3E;  // font cell holding 3E: LD A,n
  videoCells[1] = 0x07;
  EXPECT_EQ(Disassemble(0x0C00).text, "LD A,7");
  EXPECT_EQ(Disassemble(0x1000).text, "LD A,7");

  unsigned seed = 99;
  auto random = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) & 0xFF);
  };
  for (std::uint8_t& byte : memory) byte = static_cast<std::uint8_t>(random());
  for (std::uint16_t& cell : videoCells) cell = static_cast<std::uint16_t>(random() * 2);
  for (int address = 0; address < 0x10000; ++address) {
    const DisassembledInstruction d = Disassemble(address);
    ASSERT_TRUE(d.length >= 1 && d.length <= 4) << address;
    for (int k = 0; k < d.length; ++k) {
      const int at = (address + k) & 0xFFFF;
      const bool cell = at >= 0x0C00 && at < 0x1400;
      ASSERT_EQ(d.bytes[k], cell ? (videoCells[at & 0x3FF] & 0xFF) : memory[at]) << address;
    }
  }
  for (int address = 0; address < 0x10000; ++address) {
    ASSERT_EQ(readMap[address], 0) << address;
    ASSERT_EQ(writeMap[address], 0) << address;
  }
}

// The debugger's reads and edits give and change what the bus's would, at the edges of both
// display windows too, and mark neither map.
TEST_F(Disassembler, DebugMemoryIsTheBusWithoutTheMaps) {
  const int addresses[] = {0x0000, 0x0BFF, 0x0C00, 0x0C41, 0x0FFF, 0x1000,
                           0x1041, 0x13FF, 0x1400, 0x1C00, 0xFFFF};
  std::vector<std::uint8_t> busMemory(0x10000);
  std::vector<std::uint16_t> busCells(kVideoCellCount);
  int value = 0x5A;
  for (const int address : addresses) PokeByte(address, value++);
  std::copy(memory, memory + 0x10000, busMemory.begin());
  std::copy(videoCells, videoCells + kVideoCellCount, busCells.begin());
  std::vector<int> busReads;
  busReads.reserve(0x10000);
  for (int address = 0; address < 0x10000; ++address) busReads.push_back(PeekByte(address));

  ZeroMachine();
  value = 0x5A;
  for (const int address : addresses) DebugPokeByte(address, value++);
  EXPECT_TRUE(std::equal(busMemory.begin(), busMemory.end(), memory));
  EXPECT_TRUE(std::equal(busCells.begin(), busCells.end(), videoCells));
  for (int address = 0; address < 0x10000; ++address) {
    ASSERT_EQ(DebugPeekByte(address), busReads[address]) << address;
    ASSERT_EQ(readMap[address] | writeMap[address], 0) << address;
  }
  EXPECT_EQ(DebugPeekByte(0x10000 + 0x0C41), DebugPeekByte(0x0C41));  // only 16 bits count
}

// The listing round PC lines up on PC even when decoding from further back starts in the
// middle of an instruction, and wraps below 0x0000.
TEST_F(Disassembler, ListingAroundLinesUpOnTheAddress) {
  Load(0x4000, {0x21, 0x34, 0x12,        // LD HL,1234H
                0x3E, 0x05,              // LD A,5
                0x00,                    // NOP
                0xDD, 0x36, 0x05, 0xFF,  // LD (IX+5),0FFH
                0xCD, 0x00, 0x50,        // CALL 5000H
                0x18, 0xFE});            // 400D: JR $
  ListingAround around = DisassembleAround(0x400D, 3, 1);
  ASSERT_EQ(around.lines.size(), 5u);
  EXPECT_EQ(around.current, 3);
  std::vector<std::string> texts;
  for (const DisassembledInstruction& d : around.lines) texts.push_back(d.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"NOP", "LD (IX+5),0FFH", "CALL 5000H", "JR 400DH", "NOP"}));

  around = DisassembleAround(0x0001, 2, 0);
  ASSERT_EQ(around.lines.size(), 3u);
  EXPECT_EQ(around.lines[0].address, 0xFFFF);
  EXPECT_EQ(around.lines[1].address, 0x0000);
  EXPECT_EQ(around.lines[2].address, 0x0001);
  EXPECT_EQ(around.current, 2);
}

}  // namespace
