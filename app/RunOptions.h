// quorb-run's command line, read into one record before anything runs.
//
// ParseRunOptions reads argv in two steps: every option into the record, checked alone and
// against the others (a run output asked of --disassemble, an input --replay brings itself, two
// uses of one file), before any file is read; then the symbol files, and what may name their
// symbols (--break, --watch, --log, --disassemble, --print). A bad argument throws UsageError
// (app/RunArguments.h) with its one-line message; warnings go to standard error as they are
// found. Returns nullopt for --help (RunUsageText is then what to print).
//
// An option is added in app/RunOptions.cpp: its entry in the option table, and for a file its
// line in the list of the run's files (and of the run outputs --disassemble refuses).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/debug/Expression.h"
#include "host/debug/PointText.h"
#include "host/examine/LineTable.h"
#include "host/examine/PanelSettings.h"
#include "host/gdb/GdbServer.h"

// --keys-at TICK:TEXT
struct KeysAt {
  long long tick;
  std::string text;
  std::string given;  // the argument as given, for warnings
};

// --hold LATCH:FIRST-LAST: the latch's address and the value that holds it.
struct Hold {
  int address;
  std::uint8_t heldValue;
  long long first;
  long long last;
  std::string given;
};

struct RunOptions {
  std::string rom = kDefaultRomFileName;
  std::string program = kDefaultProgramFileName;
  bool romNamed = false;
  bool programNamed = false;
  bool allowMissing = false;
  long long ticks = 100;  // unbounded under --gdb and --replay unless given
  bool ticksGiven = false;
  std::int32_t budget = kStartBudget;
  std::string keys;
  std::vector<KeysAt> keysAt;
  std::vector<Hold> holds;
  bool registers = false;
  bool screen = false;
  std::optional<std::string> accessMap;
  std::optional<std::string> screenshot;
  std::optional<std::string> loadState;
  std::optional<std::string> saveState;
  std::optional<std::string> trace;
  std::vector<PointSpec> points;  // --break, --watch and --log, in that order
  bool stack = false;
  bool locals = false;
  std::optional<std::pair<int, int>> disassemble;  // start, count
  std::optional<std::string> accessPng;
  std::optional<std::string> profile;
  std::optional<std::string> profileText;
  std::optional<std::string> coverage;
  std::vector<std::string> symbols;
  bool noSymbols = false;
  std::vector<std::string> lineTables;     // --source
  std::vector<std::string> sourceFolders;  // --source-dir
  SourceLines sourceLines = SourceLines::kBoth;
  std::vector<std::pair<std::string, Expression>> prints;  // the text, compiled
  // Read once the names are loaded, after every option is known.
  std::vector<std::string> breakTexts;
  std::vector<std::string> watchTexts;
  std::vector<std::string> logTexts;
  std::optional<std::string> disassembleText;
  std::vector<std::string> printTexts;
  std::optional<GdbEndpoint> gdb;
  std::optional<std::string> record;
  std::optional<std::string> replay;
  std::optional<long long> back;
  // Given on the command line, for what --replay refuses.
  bool keysGiven = false;
  bool budgetGiven = false;
  bool version = false;
};

// Throws UsageError; nullopt for --help.
std::optional<RunOptions> ParseRunOptions(int argc, char** argv);

// What --help prints.
const char* RunUsageText();
