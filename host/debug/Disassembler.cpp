#include "host/debug/Disassembler.h"

#include <cstdio>

#include "core/IndexForms.h"
#include "host/examine/AddressText.h"
#include "host/examine/DebugMemory.h"
#include "host/examine/SymbolTable.h"
#include "machine/HexText.h"

namespace {

// Register field 0..7 (Zilog order); 6 is the memory operand, spelled by the decoder.
constexpr const char* kRegister[8] = {"B", "C", "D", "E", "H", "L", "(HL)", "A"};
constexpr const char* kPair[4] = {"BC", "DE", "HL", "SP"};
constexpr const char* kStackPair[4] = {"BC", "DE", "HL", "AF"};
constexpr const char* kCondition[8] = {"NZ", "Z", "NC", "C", "PO", "PE", "P", "M"};
constexpr const char* kArithmetic[8] = {"ADD A,", "ADC A,", "SUB ", "SBC A,",
                                        "AND ",   "XOR ",   "OR ",  "CP "};
constexpr const char* kRotate[8] = {"RLC", "RRC", "RL", "RR", "SLA", "SRA", "SLL", "SRL"};
constexpr const char* kAccumulatorOp[8] = {"RLCA", "RRCA", "RLA", "RRA",
                                           "DAA",  "CPL",  "SCF", "CCF"};
// The ED block instructions, [y - 4][z]: the rows LDI.. LDD.. LDIR.. LDDR..
constexpr const char* kBlock[4][4] = {{"LDI", "CPI", "INI", "OUTI"},
                                      {"LDD", "CPD", "IND", "OUTD"},
                                      {"LDIR", "CPIR", "INIR", "OTIR"},
                                      {"LDDR", "CPDR", "INDR", "OTDR"}};

constexpr const char* kUnknown = " ; unknown, skipped";
constexpr const char* kNoOperation = " ; no operation";
constexpr const char* kPrefixIgnored = " ; prefix ignored";

std::string Number(int value) {
  return AssemblerNumber(value);
}

// A 16-bit operand, named from the symbol table where it names something: an address a
// jump or call goes to, or that an operand in parentheses reads or writes, always; a
// 16-bit immediate (LD HL,nn) only from 100H up, since below that it is much more often a
// count than an address. Below 100H only labels name anything: small constants share their
// values with the machine's lowest addresses; but what a CALL goes to is code, whatever the
// capitals of its name say (the firmware's entry points, FW_PRINT_STRING at 8). An 8-bit
// operand is never named.
enum class Operand { kImmediate, kMemory, kTarget, kCalled };
std::string Named(int value, Operand kind) {
  const Symbol* symbol = Symbols().Empty() ? nullptr : Symbols().Preferred(value);
  if (symbol == nullptr) return Number(value);
  if (value < 0x100 && kind != Operand::kCalled && (kind == Operand::kImmediate || !symbol->label))
    return Number(value);
  return symbol->name;
}

// A byte of a DB line: always two hex digits (0EDH, 00H, 77H).
std::string DataByte(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%s%02XH", value >= 0xA0 ? "0" : "", value);
  return text;
}

// The (IX+d) operand: d is signed, -128..127.
std::string Indexed(const char* index, int d) {
  if (d >= 0x80) return std::string("(") + index + "-" + Number(0x100 - d) + ")";
  if (d == 0) return std::string("(") + index + ")";
  return std::string("(") + index + "+" + Number(d) + ")";
}

class Decoder {
 public:
  explicit Decoder(int address) { result_.address = address & 0xFFFF; }

  DisassembledInstruction Run() {
    const int op = Next();
    if (op == 0xCB) {
      BitPage();
    } else if (op == 0xED) {
      ExtendedPage();
    } else if (op == 0xDD || op == 0xFD) {
      IndexPage(op == 0xDD ? "IX" : "IY");
    } else {
      MainPage(op);
    }
    result_.length = length_;
    for (int k = 0; k < length_; ++k) result_.bytes[k] = bytes_[k];
    result_.text = text_;
    result_.times = TimesOf(result_.bytes, result_.length);
    return result_;
  }

 private:
  // The next byte of the instruction; the address wraps at 0xFFFF as the fetches do.
  int Next() {
    const int value = DebugPeekByte(result_.address + length_);
    bytes_[length_++] = static_cast<std::uint8_t>(value);
    return value;
  }
  int Peek() const { return DebugPeekByte(result_.address + length_); }
  int NextWord() {
    const int lo = Next();
    return lo | (Next() << 8);
  }
  std::string Immediate() { return Number(Next()); }
  std::string Word(Operand kind) { return Named(NextWord(), kind); }
  std::string Target() { return Word(Operand::kTarget); }
  std::string Called() { return Word(Operand::kCalled); }
  std::string Memory() { return "(" + Word(Operand::kMemory) + ")"; }
  std::string Relative() {
    int d = Next();
    if (d >= 0x80) d -= 0x100;
    return Named((result_.address + length_ + d) & 0xFFFF, Operand::kTarget);
  }

  // Register field r of an instruction. With an index prefix, the memory operand is (IX+d)
  // (its displacement read now) and, in an instruction without a memory operand, H and L
  // are the halves of the index register.
  std::string Register(int r, bool halves) {
    if (r == 6) {
      if (index_ == nullptr) return "(HL)";
      return Indexed(index_, Next());
    }
    if (halves && index_ != nullptr && (r == 4 || r == 5)) {
      return std::string(index_) + (r == 4 ? "H" : "L");
    }
    return kRegister[r];
  }
  const char* HL() const { return index_ != nullptr ? index_ : "HL"; }
  std::string Pair(int p) const { return p == 2 ? HL() : kPair[p]; }
  std::string StackPair(int p) const { return p == 2 ? HL() : kStackPair[p]; }

  void Data(const char* comment) {
    text_ = "DB ";
    for (int k = 0; k < length_; ++k) {
      if (k > 0) text_ += ',';
      text_ += DataByte(bytes_[k]);
    }
    text_ += comment;
  }

  void MainPage(int op) {
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    switch (x) {
      case 0: MainPageLow(y, z, p, q); break;
      case 1:
        if (y == 6 && z == 6) {
          text_ = "HALT";
        } else {
          const bool halves = y != 6 && z != 6;
          std::string destination = Register(y, halves);
          std::string source = Register(z, halves);
          text_ = "LD " + destination + "," + source;
        }
        break;
      case 2: text_ = kArithmetic[y] + Register(z, z != 6); break;
      default: MainPageHigh(y, z, p, q); break;
    }
  }

  void MainPageLow(int y, int z, int p, int q) {
    switch (z) {
      case 0:
        if (y == 0)
          text_ = "NOP";
        else if (y == 1)
          text_ = "EX AF,AF'";
        else if (y == 2)
          text_ = "DJNZ " + Relative();
        else if (y == 3)
          text_ = "JR " + Relative();
        else
          text_ = std::string("JR ") + kCondition[y - 4] + "," + Relative();
        break;
      case 1:
        if (q == 0)
          text_ = "LD " + Pair(p) + "," + Word(Operand::kImmediate);
        else
          text_ = std::string("ADD ") + HL() + "," + Pair(p);
        break;
      case 2: {
        static constexpr const char* kThrough[2] = {"(BC)", "(DE)"};
        if (p < 2) {
          text_ =
              q == 0 ? std::string("LD ") + kThrough[p] + ",A" : std::string("LD A,") + kThrough[p];
        } else {
          const std::string target = p == 2 ? HL() : "A";
          const std::string address = Memory();
          text_ = q == 0 ? "LD " + address + "," + target : "LD " + target + "," + address;
        }
        break;
      }
      case 3: text_ = (q == 0 ? "INC " : "DEC ") + Pair(p); break;
      case 4: text_ = "INC " + Register(y, true); break;
      case 5: text_ = "DEC " + Register(y, true); break;
      case 6: {
        std::string destination = Register(y, true);  // the displacement comes first
        text_ = "LD " + destination + "," + Immediate();
        break;
      }
      default: text_ = kAccumulatorOp[y]; break;
    }
  }

  void MainPageHigh(int y, int z, int p, int q) {
    switch (z) {
      case 0: text_ = std::string("RET ") + kCondition[y]; break;
      case 1:
        if (q == 0)
          text_ = "POP " + StackPair(p);
        else if (p == 0)
          text_ = "RET";
        else if (p == 1)
          text_ = "EXX";
        else if (p == 2)
          text_ = std::string("JP (") + HL() + ")";
        else
          text_ = std::string("LD SP,") + HL();
        break;
      case 2: text_ = std::string("JP ") + kCondition[y] + "," + Target(); break;
      case 3:
        switch (y) {
          case 0: text_ = "JP " + Target(); break;
          case 2: text_ = "OUT (" + Immediate() + "),A"; break;
          case 3: text_ = "IN A,(" + Immediate() + ")"; break;
          case 4: text_ = std::string("EX (SP),") + HL(); break;
          case 5: text_ = "EX DE,HL"; break;
          case 6: text_ = "DI"; break;
          case 7: text_ = "EI"; break;
          default: break;  // 0xCB is decoded by its page
        }
        break;
      case 4: text_ = std::string("CALL ") + kCondition[y] + "," + Called(); break;
      case 5:
        if (q == 0)
          text_ = "PUSH " + StackPair(p);
        else
          text_ = "CALL " + Called();  // p = 0; the other three are prefixes
        break;
      case 6: text_ = kArithmetic[y] + Immediate(); break;
      default: text_ = "RST " + Number(y * 8); break;
    }
  }

  void BitPage() {
    const int op = Next();
    text_ = BitOperation(op, Register(op & 7, false));
  }

  // Rotates, shifts, BIT, RES and SET of the CB page on one operand.
  static std::string BitOperation(int op, const std::string& operand) {
    const int x = op >> 6, y = (op >> 3) & 7;
    if (x == 0) return std::string(kRotate[y]) + " " + operand;
    static constexpr const char* kGroup[4] = {"", "BIT ", "RES ", "SET "};
    return kGroup[x] + std::to_string(y) + "," + operand;
  }

  void ExtendedPage() {
    const int op = Next();
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7, p = y >> 1, q = y & 1;
    if (x == 1) {
      switch (z) {
        case 0: text_ = y == 6 ? "IN (C)" : std::string("IN ") + kRegister[y] + ",(C)"; break;
        case 1: text_ = y == 6 ? "OUT (C),0" : std::string("OUT (C),") + kRegister[y]; break;
        case 2: text_ = std::string(q == 0 ? "SBC HL," : "ADC HL,") + kPair[p]; break;
        case 3: {
          const std::string address = Memory();
          text_ = q == 0 ? "LD " + address + "," + kPair[p]
                         : "LD " + std::string(kPair[p]) + "," + address;
          break;
        }
        case 4: text_ = "NEG"; break;
        case 5: text_ = q == 0 ? "RETN" : "RETI"; break;
        case 6: {
          static constexpr const char* kMode[4] = {"IM 0", "IM 0", "IM 1", "IM 2"};
          text_ = kMode[y & 3];
          break;
        }
        default: {
          static constexpr const char* kSpecial[8] = {"LD I,A", "LD R,A", "LD A,I", "LD A,R",
                                                      "RRD",    "RLD",    nullptr,  nullptr};
          if (kSpecial[y] != nullptr)
            text_ = kSpecial[y];
          else
            Data(y == 6 ? kUnknown : kNoOperation);  // 77 is reported, 7F does nothing
          break;
        }
      }
      return;
    }
    if (op >= 0xBC) {
      Data(kUnknown);
    } else if (x == 2 && y >= 4 && z <= 3) {
      text_ = kBlock[y - 4][z];
    } else {
      Data(kNoOperation);
    }
  }

  void IndexPage(const char* index) {
    // What the index page makes of the opcode is the core's own decision.
    const int op = Peek();
    const IndexForm form = IndexFormOf(op);
    if (form == IndexForm::kUnknown) {
      Next();
      Data(kUnknown);
      return;
    }
    if (form == IndexForm::kGivenBack) {
      Data(kPrefixIgnored);  // the opcode after it is an instruction of its own
      return;
    }
    Next();
    index_ = index;
    if (op == 0xCB) {
      // Prefix, CB, displacement, then the opcode. The rotates, shifts, RES and SET of a
      // register field other than 6 also copy the result into that register.
      const std::string operand = Indexed(index, Next());
      const int bitOp = Next();
      const int z = bitOp & 7;
      text_ = BitOperation(bitOp, operand);
      if (z != 6 && (bitOp >> 6) != 1) text_ += std::string(",") + kRegister[z];
      return;
    }
    MainPage(op);
  }

  DisassembledInstruction result_;
  std::uint8_t bytes_[4] = {};
  int length_ = 0;
  const char* index_ = nullptr;  // "IX" or "IY" inside an index page
  std::string text_;
};

}  // namespace

DisassembledInstruction Disassemble(int address) {
  return Decoder(address).Run();
}

std::string ListingLine(const DisassembledInstruction& instruction) {
  std::string text = HexText(instruction.address, 4) + ' ';
  for (int k = 0; k < instruction.length && k < 4; ++k)
    text += ' ' + HexText(instruction.bytes[k], 2);
  text.resize(4 + 2 + 11, ' ');
  return text + "  " + instruction.text;
}

std::vector<std::string> LabelLines(int address) {
  std::vector<std::string> lines;
  if (Symbols().Empty()) return lines;
  for (const Symbol* label : Symbols().Labels(address)) lines.push_back(label->name + ":");
  return lines;
}

ListingAround DisassembleAround(int address, int before, int after) {
  address &= 0xFFFF;
  ListingAround listing;
  // From the farthest start back, the first whose instructions land exactly on `address`
  // with at least `before` of them; the farther back decoding starts, the likelier it has
  // fallen into step with the code by the time it gets there.
  std::vector<DisassembledInstruction> best;
  for (int back = 4 * before; back >= 1 && static_cast<int>(best.size()) < before; --back) {
    std::vector<DisassembledInstruction> run;
    int offset = 0;
    while (offset < back) {
      run.push_back(Disassemble(address - back + offset));
      offset += run.back().length;
    }
    if (offset == back && run.size() > best.size()) best = std::move(run);
  }
  const std::size_t keep = best.size() < static_cast<std::size_t>(before)
                               ? best.size()
                               : static_cast<std::size_t>(before);
  listing.lines.assign(best.end() - static_cast<std::ptrdiff_t>(keep), best.end());
  listing.current = static_cast<int>(listing.lines.size());
  int next = address;
  for (int n = 0; n <= after; ++n) {
    listing.lines.push_back(Disassemble(next));
    next = (next + listing.lines.back().length) & 0xFFFF;
  }
  return listing;
}
