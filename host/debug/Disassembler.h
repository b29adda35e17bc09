// The disassembler: the instruction at an address of the memory image as the processor would
// decode it, in Zilog syntax as pasmo accepts it. Reads go through DebugPeekByte, so the
// access maps never see a debugger look; an instruction that starts near 0xFFFF wraps to
// 0x0000 as the processor's fetches do.
//
// Texts: numbers as the assembler reads them (0 to 9 plain, larger in hex: 38H, 0FFH,
// 0C000H), displacements signed ((IX-5)), relative jumps as their target address, the index
// halves as IXH/IXL/IYH/IYL, the DD CB forms that also store the result as "RLC (IX+5),B".
// Bytes the processor does not run as an instruction of their own are a DB line that says
// what it does: "DB 0DDH ; prefix ignored" (a DD/FD prefix the index page gives back: one
// 4 T-state step, the next byte runs unprefixed), "DB 0EDH,77H ; unknown, skipped" (reported
// and skipped, also DD/FD 76 and FA-FF), "DB 0EDH,00H ; no operation" (the silent ED gaps).
//
// Names: where the symbol table (host/examine/SymbolTable.h) names a 16-bit operand, the text has
// the name in place of the number: a jump or call target (CALL MovePlayer, JR NZ,GameLoop)
// or an address in parentheses (LD A,(lives)) always, a 16-bit immediate (LD HL,TitleTexts)
// from 100H up; below 100H only a label names anything, except that what a CALL goes to is
// code, so any name of it serves (CALL FW_PRINT_STRING at 8), and 8-bit operands never get
// names.
// The assembler given the names (as EQUs, or as the label lines) makes the same bytes.
//
// Callers: the debugger window, quorb-run --disassemble and --trace.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/debug/InstructionTimes.h"

struct DisassembledInstruction {
  int address = 0;             // 0..0xFFFF
  int length = 1;              // 1..4 bytes
  std::uint8_t bytes[4] = {};  // the first `length` are the instruction's
  std::string text;            // "LD A,(IX+5)", "JR NZ,0C004H", "DB 0EDH,77H ; unknown..."
  InstructionTimes times;      // its T-states (host/debug/InstructionTimes.h)
};

DisassembledInstruction Disassemble(int address);

// The listing line: the address as 4 upper-case hex digits, two spaces, the bytes as
// upper-case hex pairs separated by single spaces and padded with spaces to 11 characters,
// two spaces, the text: "C000  DD 36 05 FF  LD (IX+5),0FFH".
std::string ListingLine(const DisassembledInstruction& instruction);

// The label lines that a listing shows before the instruction at an address: "NAME:" for
// each label with that value (host/examine/SymbolTable.h), none for constants.
std::vector<std::string> LabelLines(int address);

// The listing round an address, for a view that keeps it in sight (the debugger window's
// disassembly round PC): up to `before` instructions that end exactly at `address`, the
// instruction at `address`, then `after` more. Code has no marked start, so the instructions
// before are found by decoding from further back (up to 4 bytes an instruction) and keeping
// the start whose instructions line up on `address`; where none does, fewer are given.
// Addresses wrap at 0xFFFF.
struct ListingAround {
  std::vector<DisassembledInstruction> lines;
  int current = 0;  // index in lines of the instruction at `address`
};
ListingAround DisassembleAround(int address, int before, int after);
