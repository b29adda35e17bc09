// Setting registers from outside a program: each register reaches its own field and no
// other, the texts each accepts and refuses, R's two halves, the flags, and the hooks that
// the main window's boxes and a journal hear the change through.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestMachine.h"
#include "host/examine/RegisterEdit.h"
#include "host/examine/SymbolTable.h"

namespace {

class RegisterEditTest : public TestMachine {
 protected:
  void TearDown() override {
    Symbols().Clear();
    registerEditHook = nullptr;
    registerDisplayHook = nullptr;
    TestMachine::TearDown();
  }
};

// Every register set to a value in turn: it reads back, the record holds it where the core
// keeps it, and nothing else in the record moved.
TEST_F(RegisterEditTest, EachRegisterReachesItsOwnFieldsOnly) {
  const struct {
    const char* name;
    int value;
    std::vector<std::pair<const char*, int>> fields;  // the registers sharing its bits
  } cases[] = {
      {"AF", 0x12D7, {{"A", 0x12}, {"F", 0xD7}}},
      {"BC", 0x3456, {{"B", 0x34}, {"C", 0x56}}},
      {"DE", 0x789A, {{"D", 0x78}, {"E", 0x9A}}},
      {"HL", 0xBCDE, {{"H", 0xBC}, {"L", 0xDE}}},
      {"AF'", 0xF00F, {{"A'", 0xF0}, {"F'", 0x0F}}},
      {"BC'", 0x1111, {}},
      {"DE'", 0x2222, {}},
      {"HL'", 0x3333, {}},
      {"IX", 0x4444, {}},
      {"IY", 0x5555, {}},
      {"SP", 0xFFFE, {}},
      {"PC", 0xC0B5, {}},
      {"A", 0x99, {{"AF", 0x9900}}},
      {"F", 0x41, {{"AF", 0x0041}}},
      {"B", 0x01, {{"BC", 0x0100}}},
      {"C", 0xFF, {{"BC", 0x00FF}}},
      {"D", 0x12, {{"DE", 0x1200}}},
      {"E", 0x34, {{"DE", 0x0034}}},
      {"H", 0x56, {{"HL", 0x5600}}},
      {"L", 0x78, {{"HL", 0x0078}}},
      {"A'", 0xAB, {{"AF'", 0xAB00}}},
      {"F'", 0xCD, {{"AF'", 0x00CD}}},
      {"I", 0x3F, {}},
      {"R", 0x85, {}},
      {"IFF1", 1, {}},
      {"IFF2", 1, {}},
      {"IM", 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(&CpuState, 0, sizeof CpuState);
    const auto which = FindRegister(c.name);
    ASSERT_TRUE(which);
    EXPECT_STREQ(RegisterName(*which), c.name);
    ASSERT_TRUE(SetRegister(*which, c.value));
    EXPECT_EQ(RegisterValue(*which), c.value);
    for (const auto& [name, value] : c.fields) EXPECT_EQ(RegisterValue(*FindRegister(name)), value);
    // Every register not named here reads zero still.
    for (int n = 0; n < kCpuRegisterCount; ++n) {
      const auto other = static_cast<CpuRegister>(n);
      bool named = other == *which;
      for (const auto& field : c.fields) named |= other == *FindRegister(field.first);
      if (!named) EXPECT_EQ(RegisterValue(other), 0) << RegisterName(other) << " moved";
    }
    EXPECT_EQ(CpuState.idx, 0);
  }
}

TEST_F(RegisterEditTest, RIsWhatLdARReadsAndSetsBothHalves) {
  ASSERT_TRUE(SetRegister(CpuRegister::kR, 0xC5));
  EXPECT_EQ(CpuState.rBit7 & 0x80, 0x80);
  EXPECT_EQ(CpuState.r, 0x45);
  EXPECT_EQ(RegisterValue(CpuRegister::kR), 0xC5);
  // LD A,R reads what was set, counted on as far as the instruction counts: the same count
  // with bit 7 clear reads 80H less.
  Load(0x0000, {0xED, 0x5F});
  int read[2];
  for (int n = 0; n < 2; ++n) {
    SetRegister(CpuRegister::kR, n == 0 ? 0xC5 : 0x45);
    CpuState.pc = 0;
    Execute(1);
    read[n] = CpuState.a;
  }
  EXPECT_EQ(read[0] - read[1], 0x80);
  EXPECT_GE(read[1], 0x45);
}

TEST_F(RegisterEditTest, TextsEachRegisterTakesAndRefuses) {
  Symbols().Add("GameLoop", 0xC0B5, true);
  Symbols().Add("LIVES_START", 3, false);
  const struct {
    const char* name;
    const char* text;
    int value;          // -1: refused
    const char* error;  // for a refusal
  } cases[] = {
      {"PC", "C0B5", 0xC0B5, ""},
      {"PC", " 0x1f ", 0x001F, ""},
      {"PC", "GameLoop+3", 0xC0B8, ""},
      {"SP", "0BFF0H", 0xBFF0, ""},
      {"HL", "10000", -1, "not a 16-bit hexadecimal address: '10000'"},
      {"HL", "", -1, "a value for HL is needed"},
      {"HL", "gameloop", -1, "unknown name 'gameloop' (did you mean 'GameLoop'?)"},
      {"A", "FF", 0xFF, ""},
      {"A", "LIVES_START", 3, ""},
      {"A", "1FF", -1, "A holds 00 to FF, not '1FF' (01FF)"},
      {"F", "41", 0x41, ""},
      {"F", ".Z.....C", 0x41, ""},
      {"F", "sz5h3vnc", 0xFF, ""},
      {"F'", "........", 0x00, ""},
      {"F", "SZ5H3VN", -1, "unknown name 'SZ5H3VN'"},
      {"F", "Z.......", -1, "unknown name 'Z.......'"},
      {"IFF1", "1", 1, ""},
      {"IFF2", "2", -1, "IFF2 is 0 to 1, not '2'"},
      {"IM", "2", 2, ""},
      {"IM", "3", -1, "IM is 0 to 2, not '3'"},
      {"IM", "01", -1, "IM is 0 to 2, not '01'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.text);
    const CpuRegister which = *FindRegister(c.name);
    SetRegister(which, 0);
    const std::string error = EditRegister(which, c.text);
    if (c.value < 0) {
      EXPECT_EQ(error, c.error);
      EXPECT_EQ(RegisterValue(which), 0) << "a refused text changes nothing";
    } else {
      EXPECT_EQ(error, "");
      EXPECT_EQ(RegisterValue(which), c.value);
    }
  }
  // Names of registers are read in either case; values out of range never reach the record.
  EXPECT_EQ(FindRegister("af'"), CpuRegister::kAltAF);
  EXPECT_EQ(FindRegister("iff1"), CpuRegister::kIFF1);
  EXPECT_FALSE(FindRegister("AF''"));
  EXPECT_FALSE(FindRegister("IXH"));
  EXPECT_FALSE(SetRegister(CpuRegister::kA, 0x100));
  EXPECT_FALSE(SetRegister(CpuRegister::kPC, -1));
  EXPECT_FALSE(SetRegister(CpuRegister::kIM, 3));
}

std::vector<RegisterChange> heard;
int shown = 0;

TEST_F(RegisterEditTest, EveryChangeIsShownAndHeardWithItsValuesBeforeAndAfter) {
  heard.clear();
  shown = 0;
  registerEditHook = [](const RegisterChange& change) { heard.push_back(change); };
  registerDisplayHook = [] { ++shown; };
  CpuState.hl = 0x1234;
  UnpackFlags(0x00);
  SetRegister(CpuRegister::kHL, 0x4321);
  ToggleFlag(false, 6);  // Z
  ToggleFlag(true, 0);   // C of F'
  ToggleFlag(false, 6);
  EXPECT_FALSE(SetRegister(CpuRegister::kA, 0x100));  // refused: nobody hears of it
  EXPECT_NE(EditRegister(CpuRegister::kA, "XYZ"), "");
  ASSERT_EQ(heard.size(), 4u);
  EXPECT_EQ(shown, 4);
  EXPECT_EQ(heard[0].which, CpuRegister::kHL);
  EXPECT_EQ(heard[0].before, 0x1234);
  EXPECT_EQ(heard[0].after, 0x4321);
  EXPECT_EQ(heard[1].which, CpuRegister::kF);
  EXPECT_EQ(heard[1].after, 0x40);
  EXPECT_EQ(CpuState.flagZ, 0);
  EXPECT_EQ(heard[2].which, CpuRegister::kAltF);
  EXPECT_EQ(heard[2].after, 0x01);
  EXPECT_EQ(CpuState.altAF & 0xFF, 0x01);
  EXPECT_EQ(heard[3].before, 0x40);
  EXPECT_EQ(heard[3].after, 0x00);
}

TEST_F(RegisterEditTest, ValueTextsAreThoseTheDebuggerShows) {
  CpuState.pc = 0x00AB;
  CpuState.a = 0x0F;
  CpuState.im = 1;
  EXPECT_EQ(RegisterValueText(CpuRegister::kPC), "00AB");
  EXPECT_EQ(RegisterValueText(CpuRegister::kA), "0F");
  EXPECT_EQ(RegisterValueText(CpuRegister::kIM), "1");
}

}  // namespace
