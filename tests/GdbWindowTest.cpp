// The window driven by a gdb remote client under Qt's offscreen platform, the client being the
// tests' own (its waits let the window's event loop run): a client pauses the window, steps
// it, sets a breakpoint that the debugger window lists, resumes it to that breakpoint and
// interrupts it, writes to the display, and goes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <vector>

#include "GdbTestClient.h"
#include "WindowTestSupport.h"
#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/gdb/GdbServer.h"
#include "machine/Display.h"
#include "machine/MemoryBus.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/Form1.h"
#include "panel/GdbLink.h"

namespace {

// 0000 LD A,12H / 0002 LD B,0 / 0004 INC B / 0005 LD C,1 / 0007 JR 0004: B counts the rounds.
const char kLoop[] = "\x3E\x12\x06\x00\x04\x0E\x01\x18\xFB";

class GdbWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    ClearBreakpoints();
    WriteFile("rom.bin", QByteArray(kLoop, sizeof kLoop - 1));
    WriteFile("code.bin", QByteArray(1, '\0'));
    form_ = std::make_unique<TForm1>();
    form_->show();
    auto server = std::make_unique<GdbServer>(GdbEndpoint{"127.0.0.1", 0});
    port_ = server->Port();
    AttachGdbLink(*form_, std::move(server));
  }
  void TearDown() override {
    form_.reset();
    ClearBreakpoints();
    WindowFixture::TearDown();
  }

  std::unique_ptr<GdbTestClient> Client() {
    return std::make_unique<GdbTestClient>(port_, [] { QCoreApplication::processEvents(); });
  }
  bool Running() const { return form_->RunTimer->isActive(); }

  std::unique_ptr<TForm1> form_;
  int port_ = 0;
};

TEST_F(GdbWindowTest, AClientPausesStepsAndResumesTheWindow) {
  ASSERT_TRUE(WaitFor([this] { return CpuState.b > 2; }));  // running from the start
  auto client = Client();
  ASSERT_TRUE(client->Connected());
  EXPECT_EQ(client->Exchange("?").substr(0, 14), "T050a:0000;0b:");
  EXPECT_FALSE(Running());  // connecting paused it
  EXPECT_EQ(form_->btnRun->text(), "RUN");

  // A step from INC B: B one more, PC on the next instruction, shown in the boxes.
  EXPECT_EQ(client->Exchange("P0b=0400"), "OK");
  EXPECT_EQ(form_->eRegPC->text(), "0004");
  const int rounds = CpuState.b;
  EXPECT_EQ(client->Exchange("s"), "T050a:0000;0b:0500;");
  EXPECT_EQ(CpuState.b, (rounds + 1) & 0xFF);
  EXPECT_EQ(form_->eRegPC->text(), "0005");
  EXPECT_FALSE(Running());

  // The client's breakpoint is the debugger's: its listing marks it.
  form_->OpenDebugger();
  EXPECT_EQ(client->Exchange("Z0,7,0"), "OK");
  EXPECT_TRUE(IsBreakpoint(0x0007));
  TDisassemblyView* listing = form_->debuggerWindow->disassembly;
  const int row = listing->RowOf(0x0007);
  ASSERT_GE(row, 0);
  EXPECT_TRUE(listing->item(row)->text().startsWith('*'))
      << listing->item(row)->text().toStdString();

  // Resume: the window runs until the breakpoint, and the client hears where it stopped.
  client->Send("c");
  EXPECT_EQ(client->Next(), "+");
  EXPECT_EQ(client->Next(), "$T050a:0000;0b:0700;");
  EXPECT_FALSE(Running());
  EXPECT_EQ(CpuState.pc, 0x0007);

  // Resume without it, then the interrupt: the window pauses.
  EXPECT_EQ(client->Exchange("z0,7,0"), "OK");
  EXPECT_FALSE(IsBreakpoint(0x0007));
  client->Send("c");
  EXPECT_EQ(client->Next(), "+");
  ASSERT_TRUE(WaitFor([this] { return Running() && CpuState.b > 20; }));
  client->SendRaw("\x03");
  EXPECT_EQ(client->Next().substr(0, 15), "$T020a:0000;0b:");
  EXPECT_FALSE(Running());
  EXPECT_EQ(form_->btnRun->text(), "RUN");

  // The operator's Run and Wait while the client waits for a stop: it hears of the pause.
  client->Send("c");
  EXPECT_EQ(client->Next(), "+");
  EXPECT_TRUE(Running());
  form_->btnRunClick();
  EXPECT_EQ(client->Next().substr(0, 3), "$T0");

  // A write to the font window shows on the display at once, as a debugger edit does.
  EXPECT_EQ(client->Exchange("M0c00,2:0f0b"), "OK");
  EXPECT_EQ(videoCells[0], 0x10F);
  EXPECT_EQ(videoShadow[0], 0x10F);  // drawn
  EXPECT_EQ(videoShadow[1], 0x10B);

  // Detach lets the window run on; the next client pauses it, and when it goes the window
  // stays paused.
  EXPECT_EQ(client->Exchange("D"), "OK");
  EXPECT_EQ(client->Next(), "EOF");
  EXPECT_TRUE(Running());
  client = Client();
  ASSERT_TRUE(client->Connected());
  EXPECT_EQ(client->Exchange("g").size(), 48u);
  EXPECT_FALSE(Running());
  client->Send("c");
  EXPECT_EQ(client->Next(), "+");
  EXPECT_TRUE(Running());
  client->Close();
  EXPECT_TRUE(WaitFor([this] { return !Running(); }));
}

// A stop that a client's watchpoint made is named above the debugger's listing, as one of the
// window's own points is, also in a debugger first opened after it, and the line goes when
// the client lets the machine run on.
TEST_F(GdbWindowTest, AClientsWatchpointStopIsNamedInTheDebugger) {
  // 0000 LD HL,2000H / 0003 INC (HL) / 0004 JR 0003
  WriteFile("rom.bin", QByteArray("\x21\x00\x20\x34\x18\xFD", 6));
  form_->btnResetClick();
  ASSERT_EQ(form_->debuggerWindow, nullptr);
  auto client = Client();
  ASSERT_TRUE(client->Connected());
  EXPECT_EQ(client->Exchange("Z2,2000,1"), "OK");
  client->Send("c");
  EXPECT_EQ(client->Next(), "+");
  EXPECT_EQ(client->Next().substr(0, 4), "$T05");
  EXPECT_FALSE(Running());
  form_->OpenDebugger();
  QLabel* stop = form_->debuggerWindow->lStop;
  EXPECT_TRUE(stop->isVisible());
  EXPECT_TRUE(stop->text().startsWith("Stopped at write watchpoint")) << stop->text().toStdString();
  EXPECT_EQ(client->Exchange("z2,2000,1"), "OK");
  client->Send("c");
  EXPECT_EQ(client->Next(), "+");
  EXPECT_TRUE(WaitFor([stop] { return !stop->isVisible(); }));
  client->Close();
}

}  // namespace
