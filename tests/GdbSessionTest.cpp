// The gdb remote session in-process, on the live machine with a run control that only counts:
// the client's temporary breakpoints beside the runner's own, watchpoints through their
// interface and the stop replies they give, acknowledgement-free mode, and the target
// description read in pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GdbTestClient.h"
#include "TestMachine.h"
#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/gdb/GdbSession.h"
#include "host/gdb/GdbTarget.h"

namespace {

struct CountingControl final : GdbRunControl {
  int resumes = 0;
  int pauses = 0;
  std::vector<GdbEnd> gone;
  void Resume() override { ++resumes; }
  void Pause() override { ++pauses; }
  void Step() override {}
  void MachineChanged() override {}
  void ClientGone(GdbEnd how) override { gone.push_back(how); }
};

// What the watchpoint code was asked, and what it answers.
struct WatchCall {
  bool insert;
  GdbWatchKind kind;
  int address;
  int length;
  bool operator==(const WatchCall&) const = default;
};
std::vector<WatchCall> watchCalls;
bool refuseWatch = false;
GdbWatchHit nextHit{GdbWatchKind::kWrite, 0};
bool hitNext = false;

const GdbWatchpoints kWatchpoints = {
    [](GdbWatchKind kind, int address, int length) {
      watchCalls.push_back({true, kind, address, length});
      return !refuseWatch;
    },
    [](GdbWatchKind kind, int address, int length) {
      watchCalls.push_back({false, kind, address, length});
      return !refuseWatch;
    },
    [](GdbWatchHit& hit) {
      hit = nextHit;
      return hitNext;
    },
};

class GdbSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZeroMachine();
    ClearBreakpoints();
    watchCalls.clear();
    refuseWatch = false;
    hitNext = false;
    session_.Connected();
  }
  void TearDown() override { ClearBreakpoints(); }

  // The session's whole answer to one packet.
  std::string Send(std::string_view data) {
    session_.Received(GdbTestClient::Frame(data));
    std::string out;
    out.swap(session_.Output());
    return out;
  }
  // The reply's DATA after the '+'.
  std::string Reply(std::string_view data) {
    const std::string out = Send(data);
    EXPECT_EQ(out.substr(0, 2), "+$") << data;
    return out.size() < 5 ? out : out.substr(2, out.size() - 5);
  }

  CountingControl control_;
  GdbSession session_{control_, &kWatchpoints};
};

TEST_F(GdbSessionTest, TemporaryBreakpointsLeaveTheOthersAlone) {
  // Z0 then Z1 at one address: z1 leaves the Z0 one, z0 then removes it.
  EXPECT_EQ(Reply("Z0,100,0"), "OK");
  EXPECT_EQ(Reply("Z1,100,0"), "OK");
  EXPECT_EQ(Reply("z1,100,0"), "OK");
  EXPECT_TRUE(IsBreakpoint(0x100));
  EXPECT_EQ(Reply("z0,100,0"), "OK");
  EXPECT_FALSE(IsBreakpoint(0x100));

  // Z1 then Z0: z0 leaves the Z1 one until its z1.
  Reply("Z1,200,0");
  Reply("Z0,200,0");
  Reply("z0,200,0");
  EXPECT_TRUE(IsBreakpoint(0x200));
  Reply("z1,200,0");
  EXPECT_FALSE(IsBreakpoint(0x200));

  // A breakpoint the window set survives a Z1 and z1 there.
  SetBreakpoint(0x300, true);
  Reply("Z1,300,0");
  Reply("z1,300,0");
  EXPECT_TRUE(IsBreakpoint(0x300));

  // When the client goes, its temporary breakpoints go with it; its Z0 ones stay, as the
  // window's do.
  Reply("Z1,400,0");
  Reply("Z0,500,0");
  Reply("Z1,500,0");
  session_.Disconnected();
  EXPECT_EQ(Breakpoints(), (std::vector<int>{0x300, 0x500}));
  EXPECT_EQ(control_.gone, std::vector<GdbEnd>{GdbEnd::kLost});
}

TEST_F(GdbSessionTest, WatchpointsGoThroughTheirInterfaceAndNameTheirStop) {
  EXPECT_EQ(Reply("Z2,b006,1"), "OK");
  EXPECT_EQ(Reply("z3,b000,10"), "OK");
  EXPECT_EQ(Reply("Z4,fff0,10"), "OK");  // up to the very end of memory
  EXPECT_EQ(Reply("Z2,ffff,2"), "E02");  // past it: never asked
  EXPECT_EQ(Reply("Z2,b006,0"), "E01");
  refuseWatch = true;
  EXPECT_EQ(Reply("Z3,b006,1"), "E01");
  EXPECT_EQ(watchCalls, (std::vector<WatchCall>{{true, GdbWatchKind::kWrite, 0xB006, 1},
                                                {false, GdbWatchKind::kRead, 0xB000, 16},
                                                {true, GdbWatchKind::kAccess, 0xFFF0, 16},
                                                {true, GdbWatchKind::kRead, 0xB006, 1}}));

  CpuState.sp = 0xC000;
  CpuState.pc = 0xC0B5;
  struct Stop {
    GdbWatchKind kind;
    const char* reply;
  };
  for (const Stop& stop : {Stop{GdbWatchKind::kWrite, "T05watch:b006;0a:00c0;0b:b5c0;"},
                           Stop{GdbWatchKind::kRead, "T05rwatch:b006;0a:00c0;0b:b5c0;"},
                           Stop{GdbWatchKind::kAccess, "T05awatch:b006;0a:00c0;0b:b5c0;"}}) {
    EXPECT_EQ(Send("c"), "+");
    nextHit = {stop.kind, 0xB006};
    hitNext = true;
    session_.MachineStopped(GdbStop::kBreak);
    EXPECT_EQ(session_.Output(), GdbTestClient::Frame(stop.reply));
    session_.Output().clear();
    EXPECT_EQ(Reply("?"), stop.reply);  // asked again, the same reason
  }
  // A breakpoint stop names no watchpoint; a stop nobody waits for is not sent.
  EXPECT_EQ(Send("c"), "+");
  hitNext = false;
  session_.MachineStopped(GdbStop::kBreak);
  EXPECT_EQ(session_.Output(), GdbTestClient::Frame("T050a:00c0;0b:b5c0;"));
  session_.Output().clear();
  session_.MachineStopped(GdbStop::kInterrupt);
  EXPECT_EQ(session_.Output(), "");
}

TEST_F(GdbSessionTest, WithoutWatchpointCodeWatchpointsAreNotSupported) {
  GdbSession bare(control_, nullptr);
  bare.Connected();
  for (const char* packet : {"Z2,b006,1", "z2,b006,1", "Z3,0,1", "Z4,ffff,5"}) {
    bare.Received(GdbTestClient::Frame(packet));
    EXPECT_EQ(bare.Output(), "+$#00") << packet;
    bare.Output().clear();
  }
}

TEST_F(GdbSessionTest, NoAcknowledgementsOnceAgreed) {
  EXPECT_EQ(Send("QStartNoAckMode"), "+" + GdbTestClient::Frame("OK"));
  EXPECT_EQ(Send("g"), GdbTestClient::Frame(std::string(48, '0')));
  session_.Received("$g#00");  // a bad checksum: nothing to say without acknowledgements
  session_.Received("-");
  EXPECT_EQ(session_.Output(), "");
  // A new client starts with them again.
  session_.Connected();
  EXPECT_EQ(Send("g").substr(0, 1), "+");
}

TEST_F(GdbSessionTest, TheTargetDescriptionReadsInPages) {
  std::string document;
  for (int offset = 0;; offset += 0x40) {
    char packet[64];
    std::snprintf(packet, sizeof packet, "qXfer:features:read:target.xml:%x,40", offset);
    const std::string page = Reply(packet);
    ASSERT_FALSE(page.empty());
    document += page.substr(1);
    if (page[0] == 'l') break;
    ASSERT_EQ(page[0], 'm');
    ASSERT_EQ(page.size(), 0x41u);
  }
  EXPECT_EQ(document, GdbTargetDescription());
  EXPECT_EQ(Reply("qXfer:features:read:target.xml:4000,40"), "l");
  // A document it does not have: the protocol's E00, as the README lists it.
  EXPECT_EQ(Reply("qXfer:features:read:other.xml:0,40"), "E00");
}

TEST_F(GdbSessionTest, ContinueAndStepTakeAnAddressAndInterruptStopsOnlyARun) {
  EXPECT_EQ(Send("c1234"), "+");
  EXPECT_EQ(CpuState.pc, 0x1234);
  EXPECT_EQ(control_.resumes, 1);
  const int pauses = control_.pauses;
  session_.Received("\x03");
  EXPECT_EQ(control_.pauses, pauses + 1);
  EXPECT_EQ(session_.Output(), GdbTestClient::Frame("T020a:0000;0b:3412;"));
  session_.Output().clear();
  // Bytes after the interrupt wait until they are let through.
  session_.Received(GdbTestClient::Frame("g"));
  EXPECT_TRUE(session_.InputHeld());
  EXPECT_EQ(session_.Output(), "");
  session_.ReleaseInput();
  EXPECT_EQ(session_.Output().substr(0, 2), "+$");
  session_.Output().clear();
  // Paused, an interrupt stops nothing.
  session_.Received("\x03");
  session_.ReleaseInput();
  EXPECT_EQ(control_.pauses, pauses + 1);
  EXPECT_EQ(session_.Output(), "");

  EXPECT_EQ(Reply("vCont;s:1;c"), "T050a:0000;0b:3412;");  // the first action applies
  EXPECT_EQ(Reply("s0100"), "T050a:0000;0b:0001;");
  EXPECT_EQ(Reply("vCont?"), "vCont;c;C;s;S");
}

// A client may send the interrupt again and again while it waits for the stop: the burst is
// one interrupt, one stop reply and one wait, and the packet after it is answered at the
// first release, whether the burst came in one read or in several.
TEST_F(GdbSessionTest, AnInterruptBurstIsOneInterrupt) {
  for (const bool split : {false, true}) {
    SCOPED_TRACE(split ? "in several reads" : "in one read");
    EXPECT_EQ(Send("c"), "+");
    const int pauses = control_.pauses;
    if (split) {
      for (int n = 0; n < 100; ++n) session_.Received(std::string(20, '\x03'));
      session_.Received(GdbTestClient::Frame("g"));
    } else {
      session_.Received(std::string(2000, '\x03') + GdbTestClient::Frame("g"));
    }
    EXPECT_EQ(control_.pauses, pauses + 1);
    EXPECT_EQ(session_.Output(), GdbTestClient::Frame("T020a:0000;0b:0000;"));
    session_.Output().clear();
    EXPECT_TRUE(session_.InputHeld());
    session_.ReleaseInput();
    EXPECT_FALSE(session_.InputHeld());
    EXPECT_FALSE(session_.HasPending());
    EXPECT_EQ(session_.Output().substr(0, 2), "+$");
    session_.Output().clear();
  }
  // Paused, an interrupt between packets holds nothing back; a run's next interrupt does.
  session_.Received(GdbTestClient::Frame("g") + "\x03" + GdbTestClient::Frame("g"));
  EXPECT_FALSE(session_.InputHeld());
  EXPECT_EQ(std::count(session_.Output().begin(), session_.Output().end(), '$'), 2);
  session_.Output().clear();
  EXPECT_EQ(Send("c"), "+");
  session_.Received("\x03\x03" + GdbTestClient::Frame("g"));
  EXPECT_TRUE(session_.InputHeld());
  EXPECT_TRUE(session_.HasPending());
}

}  // namespace
