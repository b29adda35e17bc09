// The debugger's source view over the C program of the line-table tests (built with SDCC):
// the file with PC's line marked, breakpoints by line (a for head at both its starts),
// stepping by line from its keys, and the listing's source lines as its box chooses.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <string>

#include "WindowTestSupport.h"
#include "core/CpuState.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/DebugPoints.h"
#include "host/examine/AddressText.h"
#include "host/examine/LineTable.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/Form1.h"
#include "panel/SourceView.h"
#include "panel/TimeTravel.h"

namespace {

const QString kSteps = QStringLiteral(STEPS_IMAGE);

class SourceViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    if (kSteps.isEmpty()) GTEST_SKIP() << "sdcc is not installed";
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    ClearPoints();
    // The program as code.bin, its line table and sources beside it.
    const QString folder = kSteps.left(kSteps.lastIndexOf('/') + 1);
    ASSERT_TRUE(QFile::copy(QStringLiteral(DEMO_ROM), QStringLiteral("rom.bin")));
    ASSERT_TRUE(QFile::copy(kSteps, QStringLiteral("code.bin")));
    ASSERT_TRUE(QFile::copy(folder + "steps.cdb", QStringLiteral("code.cdb")));
    for (const char* source : {"steps.c", "steps.asm", "crt0.s"}) {
      ASSERT_TRUE(QFile::copy(folder + source, QString::fromLatin1(source)));
    }
    form_ = std::make_unique<TForm1>();
    form_->show();
    form_->btnRunClick();  // paused before the first tick
    form_->OpenDebugger();
    ASSERT_NE(form_->debuggerWindow, nullptr);
    view_ = form_->debuggerWindow->sourceView;
  }
  void TearDown() override {
    form_.reset();
    ClearPoints();
    Symbols().Clear();
    Lines().Clear();
    SetSymbolSources({});
    WindowFixture::TearDown();
  }

  static int Address(const char* line) { return ReadAddress(line).address.value_or(-1); }

  void RunTo(int address) {
    // As the main window's Step runs, so that the history keeps every instruction.
    for (long long n = 0; n < 3'000'000 && CpuState.pc != address; ++n) WindowStep(*form_, 4);
    ASSERT_EQ(CpuState.pc, address);
    DebuggerFollowPc();
    view_->Refresh();
  }

  int MarkedLine() const {
    for (int row = 0; row < view_->lines->count(); ++row) {
      if (view_->lines->item(row)->text().mid(1, 2) == "=>") return row + 1;
    }
    return 0;
  }

  std::unique_ptr<TForm1> form_;
  TSourceView* view_ = nullptr;
};

TEST_F(SourceViewTest, ShowsTheFileWithPcsLineAndStepsByLineFromItsKeys) {
  RunTo(Address("main"));
  EXPECT_EQ(view_->files->currentText(), "steps.c");
  EXPECT_EQ(MarkedLine(), 23);
  view_->lines->setFocus();
  QTest::keyClick(view_->lines, Qt::Key_F11);  // into: the array's line
  EXPECT_EQ(CpuState.pc, Address("steps.c:25"));
  EXPECT_EQ(MarkedLine(), 25);
  RunTo(Address("steps.c:28"));
  QTest::keyClick(view_->lines, Qt::Key_F11);  // into add
  EXPECT_EQ(MarkedLine(), 8);
  // add's parameters in the first round, then the globals.
  ASSERT_GE(view_->variables->count(), 3);
  EXPECT_EQ(view_->variables->item(0)->text(), "b = 0 (int)");
  EXPECT_EQ(view_->variables->item(1)->text(), "a = 0 (int)");
  EXPECT_EQ(view_->variables->item(view_->variables->count() - 1)->text(),
            "global counter = 0 (unsigned char)");
  QTest::keyClick(view_->lines, Qt::Key_F11, Qt::ShiftModifier);  // out, to the for head's step
  EXPECT_EQ(MarkedLine(), 27);
  RunTo(Address("steps.c:28"));
  QTest::keyClick(view_->lines, Qt::Key_F10);  // over the call
  EXPECT_EQ(MarkedLine(), 27);
  // Back by line through the history: into the end of the call the line made, then back to
  // the start of the call's line.
  QTest::keyClick(view_->lines, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(MarkedLine(), 9);
  EXPECT_EQ(CpuState.pc, Address("steps.c:9"));
  for (int line : {8, 28}) {
    QTest::keyClick(view_->lines, Qt::Key_F11, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(MarkedLine(), line);
  }
  EXPECT_EQ(CpuState.pc, Address("steps.c:28"));
}

TEST_F(SourceViewTest, BreakpointsByLineAtEveryStartAndNoneWhereNoCodeIs) {
  RunTo(Address("main"));
  view_->ShowFile(Lines().FindFile("crt0.s"));
  EXPECT_EQ(view_->files->currentText(), "crt0.s");
  view_->Refresh();  // PC has not moved: the file chosen stays
  EXPECT_EQ(view_->files->currentText(), "crt0.s");
  view_->ShowFile(Lines().FindFile("steps.c"));
  const AddressReading head = ReadAddress("steps.c:17");
  ASSERT_TRUE(head.address);
  ASSERT_EQ(head.also.size(), 1u);
  view_->lines->setFocus();
  view_->lines->setCurrentRow(16);
  QTest::keyClick(view_->lines, Qt::Key_F9);
  EXPECT_TRUE(IsBreakpoint(*head.address));
  EXPECT_TRUE(IsBreakpoint(head.also[0]));
  EXPECT_EQ(view_->lines->item(16)->text().left(1), "*");
  EXPECT_TRUE(view_->ToggleBreakpointAtRow(16));
  EXPECT_FALSE(IsBreakpoint(*head.address));
  EXPECT_FALSE(IsBreakpoint(head.also[0]));
  // Line 15 is a declaration without code.
  EXPECT_FALSE(view_->ToggleBreakpointAtRow(14));
  EXPECT_EQ(view_->note->text(), "Line 15 made no code; the nearest lines that did: 14 16");
}

TEST_F(SourceViewTest, TheListingBoxChoosesTheListingsSourceLines) {
  RunTo(Address("steps.c:8"));
  TDisassemblyView* listing = form_->debuggerWindow->disassembly;
  auto shows = [&](const char* start) {
    for (int row = 0; row < listing->count(); ++row) {
      if (listing->item(row)->text().trimmed().startsWith(start)) return true;
    }
    return false;
  };
  EXPECT_TRUE(shows("steps.c:8"));
  EXPECT_TRUE(shows("steps.asm:"));
  view_->listing->setCurrentIndex(1);
  emit view_->listing->activated(1);  // C only
  EXPECT_TRUE(shows("steps.c:8"));
  EXPECT_FALSE(shows("steps.asm:"));
  emit view_->listing->activated(3);  // none
  EXPECT_FALSE(shows("steps.c:"));
}

}  // namespace
