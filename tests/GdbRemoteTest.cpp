// quorb-run --gdb end to end on the bundled demo, driven over loopback by the tests' own
// client: the sequence the editor's Z80 debugger sends, malformed packets, a second client,
// a client that goes away and the next one, and bad --gdb arguments.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "BackgroundRun.h"
#include "GdbTestClient.h"
#include "RunProcess.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kWaiting = "quorb-run: waiting for a gdb client on 127.0.0.1:";
// The demo's names (demo/game.asm), from the symbol file the build wrote beside the game.
int DemoSymbol(const char* name) {
  SymbolTable names;
  const std::string code = DEMO_CODE;
  ReadSymbolFile(code.substr(0, code.size() - 4) + ".sym", names);
  const Symbol* symbol = names.Find(name);
  return symbol != nullptr ? symbol->value : -1;
}
const int kGameLoop = DemoSymbol("GameLoop");  // the HALT that paces every frame
const int kLives = DemoSymbol("lives");        // the count of lives left

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char c : bytes) {
    text += kDigits[static_cast<unsigned char>(c) >> 4];
    text += kDigits[static_cast<unsigned char>(c) & 0xF];
  }
  return text;
}

// A register as the protocol sends it: four hex digits, low byte first.
std::string Word(int value) {
  return Hex(std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)});
}

// Register number's four digits in a 'g' reply.
std::string RegisterIn(const std::string& registers, int number) {
  return registers.substr(4 * static_cast<std::size_t>(number), 4);
}

class GdbRemote : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("quorb-gdb"); }
  void TearDown() override {
    run_.reset();
    fs::remove_all(dir_);
  }

  // quorb-run on the demo with --gdb 0 and the given options; the port it listens on.
  int Start(std::vector<std::string> args = {}) {
    std::vector<std::string> command = {QUORB_RUN, "--rom", DEMO_ROM, "--program",
                                        DEMO_CODE, "--gdb", "0"};
    command.insert(command.end(), args.begin(), args.end());
    run_ = std::make_unique<BackgroundRun>(dir_, command);
    const std::string port = run_->WaitForErrorLine(kWaiting);
    EXPECT_FALSE(port.empty()) << run_->Err();
    return port.empty() ? 0 : std::stoi(port);
  }

  // Runs until the stop reply of a c, which must come within the bound.
  static std::string Continue(GdbTestClient& client) {
    client.Send("c");
    EXPECT_EQ(client.Next(), "+");
    return client.Next();
  }

  fs::path dir_;
  std::unique_ptr<BackgroundRun> run_;
};

TEST_F(GdbRemote, TheEditorsDebuggerSequenceOnTheDemo) {
  const int port = Start({"--keys", "NN", "--registers"});
  GdbTestClient client(port);
  ASSERT_TRUE(client.Connected());

  // The architecture check, and the twelve registers in the client's order.
  const std::string features = client.Exchange("qXfer:features:read:target.xml:00,FFFF");
  ASSERT_FALSE(features.empty());
  EXPECT_EQ(features[0], 'l');  // all of it in one page
  EXPECT_NE(features.find("<architecture>z80</architecture>"), std::string::npos);
  const std::regex reg("<reg name=\"([^\"]+)\" bitsize=\"16\"");
  std::vector<std::string> names;
  for (std::sregex_iterator it(features.begin(), features.end(), reg), end; it != end; ++it) {
    names.push_back((*it)[1]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"af", "bc", "de", "hl", "af'", "bc'", "de'", "hl'",
                                             "ix", "iy", "sp", "pc"}));

  // Before the first tick: the reset state.
  EXPECT_EQ(client.Exchange("g"), std::string(48, '0'));
  // Each register written alone, in the order the client writes a snapshot's, then all again.
  const int order[] = {0xB, 0xA, 0, 1, 2, 3, 8, 9, 4, 5, 6, 7};
  for (const int n : order) {
    char packet[16];
    std::snprintf(packet, sizeof packet, "P%x=%s", n, Word(0x1100 * (n + 1) + n).c_str());
    EXPECT_EQ(client.Exchange(packet), "OK") << packet;
  }
  const std::string written = client.Exchange("g");
  for (int n = 0; n < 12; ++n) EXPECT_EQ(RegisterIn(written, n), Word(0x1100 * (n + 1) + n)) << n;
  EXPECT_EQ(client.Exchange("p0b"), Word(0xCC0B));
  EXPECT_EQ(client.Exchange("G" + std::string(48, '0')), "OK");
  EXPECT_EQ(client.Exchange("g"), std::string(48, '0'));

  // Memory: all 64 KiB in one reply, the same in chunks, and the images where they load.
  const std::string whole = client.Exchange("m0,10000");
  ASSERT_EQ(whole.size(), 0x20000u);
  std::string chunks;
  for (int address = 0; address < 0x10000; address += 0x800) {
    char packet[24];
    std::snprintf(packet, sizeof packet, "m%x,800", address);
    chunks += client.Exchange(packet);
  }
  EXPECT_EQ(chunks, whole);
  const std::string rom = Slurp(DEMO_ROM);
  const std::string code = Slurp(DEMO_CODE);
  EXPECT_EQ(whole.substr(0, 2 * rom.size()), Hex(rom));
  EXPECT_EQ(whole.substr(2 * 0xC000, 2 * code.size()), Hex(code));

  // Writes in the client's chunks of 2,000 bytes, read back.
  std::string block;
  for (int k = 0; k < 4000; ++k) block += static_cast<char>(k * 7);
  for (int part = 0; part < 2; ++part) {
    char header[24];
    std::snprintf(header, sizeof header, "M%x,7d0:", 0x8000 + 2000 * part);
    EXPECT_EQ(client.Exchange(header + Hex(block.substr(2000 * part, 2000))), "OK");
  }
  EXPECT_EQ(client.Exchange("m8000,fa0"), Hex(block));

  // A breakpoint at the game loop, and a run to it.
  char at[24];
  std::snprintf(at, sizeof at, "Z0,%x,0", kGameLoop);
  EXPECT_EQ(client.Exchange(at), "OK");
  const std::string stop = Continue(client);
  EXPECT_EQ(stop, "$T050a:00c0;0b:" + Word(kGameLoop) + ";");
  EXPECT_EQ(RegisterIn(client.Exchange("g"), 11), Word(kGameLoop));

  // Step over as the client does it: a temporary breakpoint after the instruction, a c, and
  // the temporary breakpoint removed. Over the HALT, then over the CALL after it.
  for (const int next : {kGameLoop + 1, kGameLoop + 4}) {
    char temporary[24];
    std::snprintf(temporary, sizeof temporary, "Z1,%x,0", next);
    EXPECT_EQ(client.Exchange(temporary), "OK");
    EXPECT_EQ(Continue(client), "$T050a:00c0;0b:" + Word(next) + ";");
    temporary[0] = 'z';
    EXPECT_EQ(client.Exchange(temporary), "OK");
  }
  at[0] = 'z';
  EXPECT_EQ(client.Exchange(at), "OK");

  // A write watchpoint on the lives byte: the run stops after the instruction that writes it,
  // when a rock lands, and the stop reply names it; then it is removed again.
  char lives[24];
  std::snprintf(lives, sizeof lives, "Z2,%x,1", kLives);
  EXPECT_EQ(client.Exchange(lives), "OK");
  const std::string watched = Continue(client);
  char field[16];
  std::snprintf(field, sizeof field, "watch:%04x;", kLives);
  EXPECT_TRUE(std::regex_match(
      watched, std::regex(R"(\$T05)" + std::string(field) + R"(0a:[0-9a-f]{4};0b:[0-9a-f]{4};)")))
      << watched;
  lives[0] = 'z';
  EXPECT_EQ(client.Exchange(lives), "OK");
  EXPECT_EQ(client.Exchange(lives), "E01");  // no longer there

  // Interrupt while running, the interrupt byte sent together with the next packet: the stop
  // reply first, then that packet's reply, and the machine stays where it stopped.
  client.Send("c");
  EXPECT_EQ(client.Next(), "+");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  client.SendRaw("\x03" + GdbTestClient::Frame("p0b"));
  const std::string interrupted = client.Next();
  std::smatch stopped;
  ASSERT_TRUE(std::regex_match(interrupted, stopped,
                               std::regex(R"(\$T020a:[0-9a-f]{4};0b:([0-9a-f]{4});)")))
      << interrupted;
  const std::string pc = stopped[1];
  EXPECT_EQ(client.Next(), "+");
  EXPECT_EQ(client.Next(), "$" + pc);
  EXPECT_EQ(client.Exchange("p0b"), pc);

  // Kill: the run ends at once and prints what it was asked for.
  client.Send("k");
  EXPECT_EQ(run_->Wait(), 0) << run_->Err();
  std::string shown;  // the register line's PC: high byte first, upper case
  for (const char c : pc.substr(2, 2) + pc.substr(0, 2))
    shown += static_cast<char>(std::toupper(c));
  EXPECT_NE(run_->Out().find("PC=" + shown), std::string::npos) << run_->Out();
}

// A client that floods the interrupt while the machine runs: one stop reply, then the next
// packet's reply after the one wait of an interrupt, not one wait for each byte (2,000 of
// them would be 40 s). The bound is the client's usual five seconds.
TEST_F(GdbRemote, AnInterruptBurstIsAnsweredAsOneInterrupt) {
  const int port = Start({"--keys", "NN"});
  GdbTestClient client(port);
  ASSERT_TRUE(client.Connected());
  client.Send("c");
  EXPECT_EQ(client.Next(), "+");
  client.SendRaw(std::string(2000, '\x03') + GdbTestClient::Frame("p0b"));
  const std::string interrupted = client.Next();
  std::smatch stopped;
  ASSERT_TRUE(std::regex_match(interrupted, stopped,
                               std::regex(R"(\$T020a:[0-9a-f]{4};0b:([0-9a-f]{4});)")))
      << interrupted;
  EXPECT_EQ(client.Next(), "+");
  EXPECT_EQ(client.Next(), "$" + std::string(stopped[1]));
  // More of it while the machine is paused changes nothing.
  client.SendRaw(std::string(500, '\x03'));
  EXPECT_EQ(client.Exchange("p0b"), std::string(stopped[1]));
  client.Send("k");
  EXPECT_EQ(run_->Wait(), 0) << run_->Err();
}

TEST_F(GdbRemote, ReadsLeaveNoMarkAndWritesReachTheDisplay) {
  const int port = Start({"--screen", "--access-map", "map.txt"});
  GdbTestClient client(port);
  ASSERT_TRUE(client.Connected());
  EXPECT_EQ(client.Exchange("m0,10000").size(), 0x20000u);
  // "OK" into the first two font cells, as hex; then "!" as binary, '}' escaping the '#'
  // (0x23 sent as 0x03) that a packet could not carry.
  EXPECT_EQ(client.Exchange("M0c00,2:0f0b"), "OK");
  EXPECT_EQ(client.Exchange(std::string("X0c02,2:") + "\x21" + "}\x03"), "OK");
  EXPECT_EQ(client.Exchange("m0c00,4"), "0f0b2123");
  client.Send("k");
  ASSERT_EQ(run_->Wait(), 0) << run_->Err();
  EXPECT_EQ(run_->Out().substr(0, 5), "OK!# ");
  const std::string map = Slurp(dir_ / "map.txt");
  ASSERT_EQ(map.size(), 98304u);
  for (const std::string& line : Lines(map)) EXPECT_EQ(line.substr(4), ": ................\r");
}

// Each malformed packet gets its answer, and none changes the machine.
TEST_F(GdbRemote, MalformedPacketsGetTheirAnswersAndChangeNothing) {
  const int port = Start();
  GdbTestClient client(port);
  ASSERT_TRUE(client.Connected());
  const std::string registers = client.Exchange("g");
  const std::string start = client.Exchange("m0,4");
  const std::string ram = client.Exchange("m9000,10");

  struct Case {
    const char* name;
    std::string sent;
    std::vector<std::string> answers;  // "{g}" and "{m0}" stand for the replies above
  };
  const std::string tooLong = std::string(0x30000, '0');
  const std::vector<Case> cases = {
      {"bad checksum", "$g#00", {"-"}},
      {"checksum not hex", "$g#zz", {"-"}},
      {"cut short, then a whole packet", "$m0,4" + GdbTestClient::Frame("g"), {"+", "${g}"}},
      {"longer than any packet", GdbTestClient::Frame("M9000,1:" + tooLong), {"+", "$E03"}},
      {"address not hex", GdbTestClient::Frame("mzz,4"), {"+", "$E01"}},
      {"no length", GdbTestClient::Frame("m9000"), {"+", "$E01"}},
      {"read past the end", GdbTestClient::Frame("mffff,2"), {"+", "$E02"}},
      {"address past the end", GdbTestClient::Frame("m10000,1"), {"+", "$E02"}},
      {"more than memory", GdbTestClient::Frame("m0,10001"), {"+", "$E02"}},
      {"write past the end", GdbTestClient::Frame("Mffff,2:4142"), {"+", "$E02"}},
      {"write shorter than said", GdbTestClient::Frame("M9000,2:41"), {"+", "$E01"}},
      {"write not hex", GdbTestClient::Frame("M9000,1:zz"), {"+", "$E01"}},
      {"binary write ending in an escape", GdbTestClient::Frame("X9000,1:}"), {"+", "$E01"}},
      {"no such register", GdbTestClient::Frame("p0c"), {"+", "$E01"}},
      {"write to no such register", GdbTestClient::Frame("P0c=0000"), {"+", "$E01"}},
      {"register value too short", GdbTestClient::Frame("P0=12"), {"+", "$E01"}},
      {"too few registers", GdbTestClient::Frame("G00"), {"+", "$E01"}},
      {"breakpoint past the end", GdbTestClient::Frame("Z0,10000,0"), {"+", "$E02"}},
      {"breakpoint without its kind", GdbTestClient::Frame("Z0,c000"), {"+", "$E01"}},
      {"unknown breakpoint type", GdbTestClient::Frame("Z9,c000,0"), {"+", "$"}},
      {"run length with nothing before it", GdbTestClient::Frame("*!"), {"+", "$E01"}},
      {"run-length encoded read", GdbTestClient::Frame("m0*\",4"), {"+", "${m0}"}},
      {"unknown packet", GdbTestClient::Frame("j"), {"+", "$"}},
      {"unknown query", GdbTestClient::Frame("qFoo"), {"+", "$"}},
      {"unknown resume action", GdbTestClient::Frame("vCont;x"), {"+", "$E01"}},
      {"no such document",
       GdbTestClient::Frame("qXfer:features:read:other.xml:0,10"),
       {"+", "$E00"}},
      {"document length zero",
       GdbTestClient::Frame("qXfer:features:read:target.xml:0,0"),
       {"+", "$E01"}},
      {"reply asked for again", GdbTestClient::Frame("g") + "-", {"+", "${g}", "${g}"}},
      {"noise between packets", "xyz\x01" + GdbTestClient::Frame("g"), {"+", "${g}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client.SendRaw(c.sent);
    for (std::string expected : c.answers) {
      if (expected == "${g}") expected = "$" + registers;
      if (expected == "${m0}") expected = "$" + start;
      EXPECT_EQ(client.Next(), expected);
    }
    EXPECT_EQ(client.Next(100), "");  // and nothing more
  }
  EXPECT_EQ(client.Exchange("g"), registers);
  EXPECT_EQ(client.Exchange("m9000,10"), ram);
  EXPECT_EQ(client.Exchange("m0,4"), start);
}

// Requests sent without reading the replies: they are all answered, in order, but the server
// never holds much more than a few of the replies at once.
TEST_F(GdbRemote, AFloodOfRequestsIsAnsweredWithoutPilingUpReplies) {
  const int port = Start();
  GdbTestClient client(port);
  ASSERT_TRUE(client.Connected());
  const std::string whole = client.Exchange("m0,10000");
  constexpr int kRequests = 1000;  // 128 MB of replies
  std::string requests;
  for (int k = 0; k < kRequests; ++k) requests += GdbTestClient::Frame("m0,10000");
  client.SendRaw(requests);
  for (int k = 0; k < kRequests; ++k) {
    ASSERT_EQ(client.Next(), "+") << k;
    ASSERT_EQ(client.Next(), "$" + whole) << k;
  }
  EXPECT_EQ(client.Exchange("p0b"), "0000");
#ifndef __SANITIZE_ADDRESS__  // which keeps freed memory aside, so the peak says nothing there
  EXPECT_LT(run_->PeakKiB(), 100 * 1024);
#endif
}

TEST_F(GdbRemote, OneClientAtATimeAndAClientThatGoesLeavesTheMachinePaused) {
  const int port = Start({"--keys", "NN"});
  // Waiting for the first client costs no processor time: less than a tenth of the time
  // waited (a busy wait would take all of it).
  const double before = run_->CpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(run_->CpuSeconds() - before, 0.05);

  auto first = std::make_unique<GdbTestClient>(port);
  ASSERT_TRUE(first->Connected());
  EXPECT_EQ(first->Exchange("?"), "T050a:0000;0b:0000;");
  first->Send("c");
  EXPECT_EQ(first->Next(), "+");

  // A second client while the first is connected is refused: its connection is closed.
  GdbTestClient second(port);
  EXPECT_EQ(second.Next(), "EOF");
  // The first goes on: an interrupt stops the machine it runs.
  first->SendRaw("\x03");
  EXPECT_EQ(first->Next().substr(0, 3), "$T0");

  // The first goes away while the machine runs.
  first->Send("c");
  EXPECT_EQ(first->Next(), "+");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  first.reset();

  // The next client finds it paused: the registers hold still, and the wait costs nothing.
  GdbTestClient next(port);
  ASSERT_TRUE(next.Connected());
  const std::string registers = next.Exchange("g");
  const double paused = run_->CpuSeconds();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LT(run_->CpuSeconds() - paused, 0.03);
  EXPECT_EQ(next.Exchange("g"), registers);
  EXPECT_NE(registers, std::string(48, '0'));  // it did run for a while

  // Detach lets it run on by itself (it uses the processor again); the client after that
  // pauses it again.
  EXPECT_EQ(next.Exchange("D"), "OK");
  EXPECT_EQ(next.Next(), "EOF");
  const double detached = run_->CpuSeconds();
  for (int k = 0; k < 500 && run_->CpuSeconds() - detached < 0.05; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_GE(run_->CpuSeconds() - detached, 0.05);
  GdbTestClient last(port);
  ASSERT_TRUE(last.Connected());
  EXPECT_NE(last.Exchange("g"), registers);
  last.Send("k");
  EXPECT_EQ(run_->Wait(), 0);
}

TEST_F(GdbRemote, TicksWhenGivenStillEndTheRun) {
  const int port = Start({"--ticks", "5", "--registers"});
  GdbTestClient client(port);
  ASSERT_TRUE(client.Connected());
  client.Send("c");
  EXPECT_EQ(client.Next(), "+");
  EXPECT_EQ(run_->Wait(), 0);
  EXPECT_EQ(client.Next(), "EOF");
  EXPECT_EQ(run_->Out().substr(0, 2), "A=");
}

TEST_F(GdbRemote, BadGdbArgumentsAreOneLineAndStatusTwo) {
  const TakenPort taken;
  const std::string inUse = "127.0.0.1:" + std::to_string(taken.Port());

  struct Case {
    std::string value;
    std::string message;  // standard error's first line
    bool pointsToHelp;
  };
  const Case cases[] = {
      {"x", "quorb-run: --gdb: not a port number: 'x'", true},
      {"70000", "quorb-run: --gdb: port out of range: '70000' (0 to 65535)", true},
      {"-1", "quorb-run: --gdb: not a port number: '-1'", true},
      {":1", "quorb-run: --gdb: not a host: ''", true},
      {"[::1:5", "quorb-run: --gdb: not a host: '[::1'", true},
      {"::1:5", "quorb-run: --gdb: an IPv6 address goes in brackets, as in [::1]:PORT: '::1:5'",
       true},
      {inUse, "quorb-run: --gdb " + inUse + ": Address already in use", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const RunResult r = RunBounded(
        dir_, {QUORB_RUN, "--rom", DEMO_ROM, "--program", DEMO_CODE, "--gdb", c.value}, 30);
    EXPECT_EQ(r.status, 2);
    std::vector<std::string> expected = {c.message};
    if (c.pointsToHelp) expected.push_back("Try 'quorb-run --help'.");
    EXPECT_EQ(Lines(r.err), expected);
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
