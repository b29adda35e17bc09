// The debugger's Profile pane under Qt's offscreen platform: start, stop and clear on a
// running machine, the routines' table and its double click, the listing's hot and cold
// lines, the access picture's heat map with its text under the pointer, and Save profile.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <memory>
#include <vector>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "host/debug/BreakpointRunner.h"
#include "host/examine/AccessPicture.h"
#include "host/examine/PanelSettings.h"
#include "host/examine/SymbolFile.h"
#include "host/examine/SymbolTable.h"
#include "host/profile/Profile.h"
#include "panel/AccessMapView.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/FileDialogs.h"
#include "panel/Form1.h"
#include "panel/ProfileView.h"

namespace {

// Main: 0000 LD SP,8000H / 0003 CALL Leaf / 0006 JR 0003; Leaf: 0010 LD A,1 / 0012 RET. A
// round is 46 T-states: Main's CALL and JR 29, Leaf's 17.
const QByteArray kRom = [] {
  const std::vector<int> bytes = {0x31, 0x00, 0x80, 0xCD, 0x10, 0x00, 0x18, 0xFB, 0,   0,
                                  0,    0,    0,    0,    0,    0,    0x3E, 0x01, 0xC9};
  QByteArray rom;
  for (const int b : bytes) rom.append(static_cast<char>(b));
  return rom;
}();

QString savedAs;
QString AnswerSavedAs(QWidget*, const FileKind&, const QString&) {
  return savedAs;
}

class ProfileWindowTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    WriteFile("rom.bin", kRom);
    WriteFile("rom.sym", "Main EQU 0000H\nLeaf EQU 0010H\n");
    WriteFile("code.bin", QByteArray(1, '\0'));
    form_ = std::make_unique<TForm1>();
    form_->show();
    form_->btnRunClick();  // paused: the test runs the ticks itself
    form_->OpenDebugger();
    boxCloser_.Start();
  }

  void TearDown() override {
    boxCloser_.Stop();
    form_.reset();
    StopProfile();
    ClearProfile();
    Symbols().Clear();
    SetSymbolSources({});
    fileDialogRunner = RunFileDialog;
    WindowFixture::TearDown();
  }

  TDebuggerWindow& Debugger() { return *form_->debuggerWindow; }
  TProfileView& Pane() { return *Debugger().profileView; }

  void RunTicks(int ticks) {
    for (int tick = 0; tick < ticks; ++tick) form_->RunTimerTimer();
  }

  QString Cell(int row, int column) {
    const QTableWidgetItem* item = Pane().table->item(row, column);
    return item == nullptr ? QString() : item->text();
  }

  std::unique_ptr<TForm1> form_;
  QStringList boxes_;
  BoxCloser boxCloser_{[this](QMessageBox* box) { boxes_.append(box->text()); }};
};

TEST_F(ProfileWindowTest, StartStopAndClearTheRoutinesOfARunningMachine) {
  TProfileView& pane = Pane();
  EXPECT_FALSE(ProfileRunning());
  EXPECT_TRUE(pane.btnStart->isEnabled());
  EXPECT_FALSE(pane.btnStop->isEnabled());
  RunTicks(2);  // not counted
  QTest::mouseClick(pane.btnStart, Qt::LeftButton);
  EXPECT_TRUE(ProfileRunning());
  EXPECT_FALSE(pane.btnStart->isEnabled());
  RunTicks(10);
  QTest::mouseClick(pane.btnStop, Qt::LeftButton);
  EXPECT_FALSE(ProfileRunning());

  const ProfileReport report = MakeProfileReport();
  EXPECT_EQ(report.ticks, 10);
  ASSERT_EQ(pane.table->rowCount(), 2);
  EXPECT_EQ(Cell(0, TProfileView::kRoutine), "Main");
  EXPECT_EQ(Cell(1, TProfileView::kRoutine), "Leaf");
  // 10 ticks of 30,000 T-states, a round of 46 of which Leaf has 17: about 37% of each.
  const std::uint64_t leaf = report.routines[1].self.tStates;
  EXPECT_EQ(report.total.tStates / 10 / 30000, 1u);
  // Counts grouped in thousands, as the debugger's counters are.
  EXPECT_GE(leaf, 1000u);
  EXPECT_EQ(Cell(1, TProfileView::kTStates), QLocale::system().toString(qulonglong(leaf)));
  EXPECT_EQ(Cell(1, TProfileView::kTStates).contains(QLocale::system().groupSeparator()),
            QLocale::system().toString(1000) != "1000");
  EXPECT_EQ(Cell(1, TProfileView::kShare),
            QString::number(100.0 * leaf / report.total.tStates, 'f', 2) + "%");
  EXPECT_EQ(Cell(1, TProfileView::kOfAFrame),
            QString::number(100.0 * leaf / 10 / kStartBudget, 'f', 2) + "%");
  EXPECT_TRUE(Cell(1, TProfileView::kOfAFrame).startsWith("36.9"));
  EXPECT_EQ(Cell(1, TProfileView::kCalls),
            QLocale::system().toString(qulonglong(report.routines[1].calls)));
  EXPECT_EQ(Cell(1, TProfileView::kHottest), "0012 Leaf+2");
  EXPECT_TRUE(pane.lSummary->text().startsWith("Stopped: "));

  // At the top of the slider a tick is 199,000 T-states: the same work is a smaller share.
  form_->sbSpeed->setValue(kSliderMinimum);
  pane.Refresh(true);
  EXPECT_EQ(Cell(1, TProfileView::kOfAFrame),
            QString::number(100.0 * leaf / 10 / kTopBudget, 'f', 2) + "%");

  RunTicks(3);  // stopped: not counted
  EXPECT_EQ(MakeProfileReport().total, report.total);
  QTest::mouseClick(pane.btnClear, Qt::LeftButton);
  EXPECT_EQ(pane.table->rowCount(), 0);
  EXPECT_EQ(MakeProfileReport().total.tStates, 0u);
}

// A double click on a routine shows it in the listing; the lines that ran are tinted, the
// coolest (LD SP, once) bluer than the hottest, a line that never ran not at all.
TEST_F(ProfileWindowTest, TheListingGoesToARoutineAndShowsHotAndColdLines) {
  StartProfile();
  RunTicks(5);
  Pane().Refresh(true);
  ASSERT_EQ(Pane().table->rowCount(), 2);
  TDisassemblyView& listing = *Debugger().disassembly;
  listing.ShowFrom(0x0100);
  ASSERT_LT(listing.RowOf(0x0010), 0);
  const QRect leafRow = Pane().table->visualItemRect(Pane().table->item(1, 0));
  // The press and release before the second press, as the pointer gives them.
  QTest::mouseClick(Pane().table->viewport(), Qt::LeftButton, {}, leafRow.center());
  QTest::mouseDClick(Pane().table->viewport(), Qt::LeftButton, {}, leafRow.center());
  EXPECT_EQ(listing.CursorAddress(), 0x0010);

  CpuState.pc = 0x0010;  // PC's line keeps its own colour
  listing.ShowFrom(0x0000);
  const auto background = [&listing](int address) {
    const int row = listing.RowOf(address);
    EXPECT_GE(row, 0) << address;
    return row < 0 ? QColor() : listing.item(row)->background().color();
  };
  const QColor once = background(0x0000);
  const QColor hot = background(0x0003);
  ASSERT_TRUE(once.isValid());
  ASSERT_TRUE(hot.isValid());
  EXPECT_GT(once.blue(), hot.blue());
  EXPECT_LT(once.red(), hot.red());
  EXPECT_EQ(listing.item(listing.RowOf(0x0008))->data(Qt::BackgroundRole), QVariant());
  EXPECT_NE(background(0x0010), hot);
}

// The heat map shows where the time went, and the text under the pointer says how much.
TEST_F(ProfileWindowTest, TheAccessPictureHasAHeatMap) {
  StartProfile();
  RunTicks(5);
  TDebuggerWindow& debugger = Debugger();
  TAccessMapView& picture = *debugger.accessMap;
  picture.Refresh();
  const QRgb accessColour = picture.Picture().pixel(3, 0);
  EXPECT_EQ(accessColour & 0xFFFFFFu, AccessColour(AccessState::kRead));
  debugger.cbHeatMap->setChecked(true);
  EXPECT_TRUE(picture.HeatMode());
  const QRgb call = picture.Picture().pixel(3, 0);
  const QRgb once = picture.Picture().pixel(0, 0);
  const QRgb never = picture.Picture().pixel(0, 1);  // 0100
  EXPECT_NE(call, accessColour);
  EXPECT_NE(call, once);
  EXPECT_GT(qRed(call) + qGreen(call) + qBlue(call), qRed(once) + qGreen(once) + qBlue(once));
  EXPECT_EQ(never & 0xFFFFFFu, AccessColour(AccessState::kUntouched));

  QMouseEvent move(QEvent::MouseMove, QPointF(3, 0), QPointF(3, 0), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&picture, &move);
  EXPECT_EQ(debugger.lAccessAddress->text().toStdString(),
            "0003 Main+3: " + std::to_string(ProfileTStatesAt(3)) + " T-states, " +
                std::to_string(ProfileInstructionsAt(3)) + " instructions");
  debugger.cbHeatMap->setChecked(false);
  EXPECT_EQ(picture.Picture().pixel(3, 0), accessColour);
}

// Save profile... writes the callgrind file; a name of one of the window's inputs is refused
// and a folder that is not there reported, each in the error box, and nothing is written.
TEST_F(ProfileWindowTest, SaveProfileWritesTheCallgrindFile) {
  StartProfile();
  RunTicks(3);
  fileDialogRunner = AnswerSavedAs;
  savedAs = QDir::current().filePath("callgrind.out.test");
  QTest::mouseClick(Pane().btnSave, Qt::LeftButton);
  QFile saved(savedAs);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray text = saved.readAll();
  EXPECT_TRUE(text.startsWith("# callgrind format\n"));
  EXPECT_TRUE(text.contains("\nevents: Tstates Instructions\n"));
  EXPECT_TRUE(text.contains("\nob=rom.bin\nfl=???\nfn=Leaf\n"));
  EXPECT_TRUE(text.contains("\ncfn=Leaf\ncalls="));
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();

  savedAs = QDir::current().filePath("rom.bin");
  QTest::mouseClick(Pane().btnSave, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return boxes_.size() == 1; }));
  EXPECT_TRUE(boxes_[0].contains("Save profile: the same file as")) << boxes_[0].toStdString();
  QFile rom("rom.bin");
  ASSERT_TRUE(rom.open(QIODevice::ReadOnly));
  EXPECT_EQ(rom.readAll(), kRom);

  savedAs = QDir::current().filePath("missing/callgrind.out");
  QTest::mouseClick(Pane().btnSave, Qt::LeftButton);
  ASSERT_TRUE(WaitFor([this] { return boxes_.size() == 2; }));
  EXPECT_TRUE(boxes_[1].contains("No such file or directory")) << boxes_[1].toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // The remembered folder of the save dialog goes to a home of the test's own.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  return RunWindowTests(argc, argv);
}
