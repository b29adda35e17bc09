// The window's snapshot entries under Qt's offscreen platform: the menu and its shortcuts,
// saving and loading through the file dialog (replaced by a seam that names the file), the
// remembered folder, the quick slot, what a load applies, and the error box for failures.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <fstream>
#include <memory>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "host/files/Snapshot.h"
#include "machine/Display.h"
#include "machine/MemoryBus.h"
#include "panel/DisplayNote.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/SnapshotMenu.h"
#include "panel/StartNames.h"

namespace {

// INC HL / JR back: HL counts the loop's rounds, so every tick changes the registers.
const char kCounter[] = {0x23, 0x18, char(0xFD)};

// The seam for the file dialog: the name it answers and the folders it was opened in.
QString chooserAnswer;
QStringList chooserFolders;

QString FakeChooser(QWidget*, bool, const QString& startFolder) {
  chooserFolders.append(startFolder);
  return chooserAnswer;
}

class SnapshotMenuTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    ASSERT_NO_FATAL_FAILURE(WriteFile("rom.bin", QByteArray(kCounter, sizeof kCounter)));
    ASSERT_NO_FATAL_FAILURE(WriteFile("code.bin", QByteArray()));
    QFile::remove(QuickSnapshotFileName());
    QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb")).clear();  // no folder used yet
    snapshotFileChooser = FakeChooser;
    chooserAnswer.clear();
    chooserFolders.clear();
    boxCloser_.Start();
    form_ = std::make_unique<TForm1>();
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }

  void TearDown() override {
    form_.reset();
    boxCloser_.Stop();
    WindowFixture::TearDown();
  }

  TForm1& Form() { return *form_; }

  QAction* Entry(const QString& text) {
    for (QAction* action : Form().displayMenu->actions()) {
      if (action->text() == text) return action;
    }
    return nullptr;
  }

  // The shortcut typed into the register box that has the focus, as an operator would.
  void Type(const QKeySequence& keys) {
    Form().eRegA->setFocus();
    QTest::keySequence(QApplication::focusWidget(), keys);
  }

  QString Path(const QString& name) const { return folder_.filePath(name); }

  std::unique_ptr<TForm1> form_;
  QStringList boxes_;
  // Every box is noted and closed with OK, as an operator would.
  BoxCloser boxCloser_{[this](QMessageBox* box) { boxes_.append(box->text()); }};
};

TEST_F(SnapshotMenuTest, TheDisplayMenuHoldsTheEntriesAndTheWindowTheirShortcuts) {
  struct Expected {
    const char* text;
    QKeySequence keys;
  };
  const Expected entries[] = {{"Save snapshot...", QKeySequence(Qt::CTRL | Qt::Key_S)},
                              {"Load snapshot...", QKeySequence(Qt::CTRL | Qt::Key_O)},
                              {"Quick save snapshot", QKeySequence(Qt::Key_F2)},
                              {"Quick load snapshot", QKeySequence(Qt::Key_F3)}};
  for (const Expected& entry : entries) {
    QAction* action = Entry(entry.text);
    ASSERT_NE(action, nullptr) << entry.text;
    EXPECT_EQ(action->shortcut(), entry.keys) << entry.text;
    EXPECT_TRUE(Form().actions().contains(action)) << entry.text;
  }
}

// Saved while paused at one moment, loaded while running at another: everything comes back,
// the window's own settings included, and the dialog starts in the folder used last.
TEST_F(SnapshotMenuTest, SaveAndLoadThroughTheDialogsRestoreMachineAndWindow) {
  TForm1& form = Form();
  form.btnRunClick();  // paused: "RUN"
  for (int i = 0; i < 5; ++i) form.btnStepClick();
  keyQueue = "NR";
  form.sbSpeed->setValue(150000);
  form.eROMFileName->setText(QStringLiteral("roms/f\u00fcrst.bin"));
  form.eDbgFileName->setText(QStringLiteral("map.txt"));
  QDir(folder_.path()).mkdir(QStringLiteral("saves"));
  chooserAnswer = Path("saves/one.qsnap");
  Type(QKeySequence(Qt::CTRL | Qt::Key_S));
  ASSERT_TRUE(QFile::exists(chooserAnswer));
  const CpuRecord saved = CpuState;
  auto savedMachine = std::make_unique<MachineSnapshot>();
  CaptureMachine(*savedMachine);

  form.btnRunClick();  // running: "WAIT"
  ASSERT_TRUE(WaitFor([&] { return CpuState.hl != saved.hl; }));
  form.sbSpeed->setValue(170000);
  form.eROMFileName->setText(QStringLiteral(".\\rom.bin"));
  keyQueue.clear();
  Type(QKeySequence(Qt::CTRL | Qt::Key_O));

  EXPECT_EQ(CpuState.hl, saved.hl);
  EXPECT_EQ(CpuState.pc, saved.pc);
  EXPECT_EQ(CpuState.r, saved.r);
  EXPECT_EQ(std::memcmp(readMap, savedMachine->readMap, sizeof readMap), 0);
  EXPECT_EQ(keyQueue, "NR");
  EXPECT_EQ(form.eRegHL->text().toStdString(), QString::asprintf("%04X", saved.hl).toStdString());
  EXPECT_EQ(form.sbSpeed->value(), 150000);
  EXPECT_EQ(form.eROMFileName->text(), QStringLiteral("roms/f\u00fcrst.bin"));
  EXPECT_EQ(form.eExecFileName->text(), QStringLiteral(".\\code.bin"));
  EXPECT_EQ(form.eDbgFileName->text(), QStringLiteral("map.txt"));
  EXPECT_FALSE(form.RunTimer->isActive());
  EXPECT_EQ(form.btnRun->text(), QStringLiteral("RUN"));
  ASSERT_EQ(chooserFolders.size(), 2);
  EXPECT_EQ(chooserFolders[0], QDir::currentPath());
  EXPECT_EQ(chooserFolders[1], QFileInfo(Path("saves")).absoluteFilePath());
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(SnapshotMenuTest, LoadingWhileRunningGoesOnRunningFromTheRestoredState) {
  TForm1& form = Form();
  ASSERT_TRUE(WaitFor([&] { return CpuState.hl > 0x100; }));
  chooserAnswer = Path("running.qsnap");
  Entry("Save snapshot...")->trigger();
  const std::int32_t savedHL = CpuState.hl;  // the moment of the request
  auto snapshot = std::make_unique<MachineSnapshot>();
  DecodeSnapshot(
      [&] {
        QFile file(chooserAnswer);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
      }(),
      *snapshot);
  EXPECT_TRUE(snapshot->host.running);
  EXPECT_EQ(snapshot->cpu.hl, savedHL);

  // Paused somewhere else; the running snapshot's load resumes the run from it.
  form.btnStepClick();
  CpuState.hl = (snapshot->cpu.hl + 0x8000) & 0xFFFF;
  Entry("Load snapshot...")->trigger();
  EXPECT_EQ(CpuState.hl, snapshot->cpu.hl);
  EXPECT_TRUE(form.RunTimer->isActive());
  EXPECT_EQ(form.btnRun->text(), QStringLiteral("WAIT"));
  // The next ticks count on from the restored HL, about 1,667 rounds a tick (30,000
  // T-states, 18 a round), not from the HL of before the load, 0x8000 away.
  const std::int32_t restored = CpuState.hl;
  ASSERT_TRUE(WaitFor([&] { return CpuState.hl != restored; }));
  EXPECT_LT((CpuState.hl - restored) & 0xFFFF, 0x4000);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

TEST_F(SnapshotMenuTest, TheQuickSlotKeepsOneSnapshotInTheDataFolder) {
  TForm1& form = Form();
  form.btnRunClick();
  form.btnStepClick();
  const CpuRecord saved = CpuState;
  RefreshScreen();
  const QImage before = form.nbpPanel->grab().toImage();
  Type(QKeySequence(Qt::Key_F2));
  EXPECT_TRUE(QFile::exists(QuickSnapshotFileName())) << QuickSnapshotFileName().toStdString();
  // A brief note says it was done, beside the display: not one of its pixels changes.
  auto* note = qobject_cast<QLabel*>(DisplayNoteOf(&form));
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QStringLiteral("Quick save made"));
  EXPECT_FALSE(note->geometry().intersects(form.nbpPanel->geometry()));
  EXPECT_EQ(form.nbpPanel->grab().toImage(), before);
  EXPECT_TRUE(WaitFor([&] { return !note->isVisible(); }, 5000)) << "and goes by itself";
  form.btnStepClick();
  form.btnStepClick();
  ASSERT_NE(CpuState.hl, saved.hl);
  Type(QKeySequence(Qt::Key_F3));
  EXPECT_EQ(CpuState.hl, saved.hl);
  EXPECT_EQ(CpuState.pc, saved.pc);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), QStringLiteral("Quick save loaded"));
  EXPECT_TRUE(chooserFolders.isEmpty());  // no dialog for the quick slot
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

// Cells that already match videoShadow would not be drawn by a refresh; a load draws them.
TEST_F(SnapshotMenuTest, ALoadRedrawsEveryCellWhateverTheShadowHeld) {
  TForm1& form = Form();
  form.btnRunClick();
  for (int n = 0; n < kVideoCellCount; ++n) videoCells[n] = 256 + 0xA0;  // solid blocks
  chooserAnswer = Path("blocks.qsnap");
  Entry("Save snapshot...")->trigger();
  std::memcpy(videoShadow, videoCells, sizeof videoShadow);
  CreateScreenBitmap();  // black
  Entry("Load snapshot...")->trigger();
  for (int n : {0, 500, 1023}) {
    const int x = (n % 64) * 8 + 3, y = (n / 64) * 16 + 7;
    EXPECT_EQ(screenBitmap->pixels[y * kScreenWidth + x], glyphColour) << n;
  }
}

// Each failure shows a box of its own, naming the file and why, and changes neither the
// machine nor the window.
TEST_F(SnapshotMenuTest, FailuresShowTheirOwnBoxAndChangeNothing) {
  TForm1& form = Form();
  form.btnRunClick();
  form.btnStepClick();
  QFile text(Path("notes.qsnap"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write("not a snapshot\n");
  text.close();
  struct Case {
    const char* entry;
    QString file;
    QString says;
  };
  const QString quick = QuickSnapshotFileName();
  const Case cases[] = {
      {"Load snapshot...", Path("notes.qsnap"),
       "Couldn't load snapshot " + Path("notes.qsnap") + ": not a Quorb snapshot."},
      {"Load snapshot...", Path("missing.qsnap"),
       "Couldn't load snapshot " + Path("missing.qsnap") + ": No such file or directory."},
      {"Save snapshot...", Path("no/folder/s.qsnap"),
       "Couldn't save snapshot " + Path("no/folder/s.qsnap") + ": No such file or directory."},
      {"Quick load snapshot", QString(),  // none saved yet
       "Couldn't load snapshot " + quick + ": no quick save yet."},
      {"Save snapshot...", Path("rom.bin"),  // refused before anything is written
       "Save snapshot: the same file as the firmware image (ROM box)"},
  };
  const CpuRecord before = CpuState;
  for (const Case& c : cases) {
    boxes_.clear();
    chooserAnswer = c.file;
    Entry(c.entry)->trigger();
    ASSERT_TRUE(WaitFor([&] { return !boxes_.isEmpty(); })) << c.entry;
    EXPECT_TRUE(boxes_.front().endsWith(c.says) || boxes_.front().contains(c.says + ";"))
        << boxes_.front().toStdString();
    EXPECT_EQ(CpuState.hl, before.hl);
    EXPECT_EQ(CpuState.pc, before.pc);
    EXPECT_FALSE(form.RunTimer->isActive());
    EXPECT_EQ(form.btnRun->text(), QStringLiteral("RUN"));
    QWidget* note = DisplayNoteOf(&form);
    EXPECT_TRUE(note == nullptr || !note->isVisible()) << "no confirmation of a failure";
  }
  // A cancelled dialog does nothing at all.
  boxes_.clear();
  chooserAnswer.clear();
  Entry("Save snapshot...")->trigger();
  Entry("Load snapshot...")->trigger();
  QTest::qWait(20);
  EXPECT_TRUE(boxes_.isEmpty());
  // The two images and the notes: no snapshot, no temporary file.
  EXPECT_EQ(QDir(folder_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
  QFile rom(Path("rom.bin"));
  ASSERT_TRUE(rom.open(QIODevice::ReadOnly));
  EXPECT_EQ(rom.readAll(), QByteArray(kCounter, sizeof kCounter));
}

// The Config page's names are bytes: one that is not UTF-8 goes into the snapshot as it is
// and comes back into its box as the same bytes, so Reset then reads that very file.
TEST_F(SnapshotMenuTest, ANameThatIsNotUtf8TravelsThroughASnapshotByteForByte) {
  TForm1& form = Form();
  form.btnRunClick();
  const std::string name = "\xFF\xFE.bin";
  std::ofstream(name, std::ios::binary).write("\x3E\x77", 2);
  SetBoxFileName(form.eROMFileName, name);
  chooserAnswer = Path("names.qsnap");
  Entry("Save snapshot...")->trigger();
  auto snapshot = std::make_unique<MachineSnapshot>();
  QFile file(chooserAnswer);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  DecodeSnapshot(file.readAll().toStdString(), *snapshot);
  EXPECT_EQ(snapshot->host.romFileName, name);

  form.eROMFileName->setText(QStringLiteral("rom.bin"));
  Entry("Load snapshot...")->trigger();
  EXPECT_EQ(BoxFileName(form.eROMFileName), name);
  form.btnResetClick();
  EXPECT_EQ(memory[0x0001], 0x77);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
  std::remove(name.c_str());  // a name Qt cannot decode is one QTemporaryDir cannot remove
}

// A snapshot keeps the latches of its moment; after a load each one says what the operator
// holds now: a key let go since the save is let go, a key or mouse button held is held.
TEST_F(SnapshotMenuTest, ALoadSetsEachSwitchToWhatIsHeldNow) {
  TForm1& form = Form();
  form.btnRunClick();  // paused
  const auto key = [&](QEvent::Type type, int code) {
    QKeyEvent event(type, code, Qt::NoModifier, QString(), false);
    QApplication::sendEvent(form.nbpPanel, &event);
  };
  form.nbpPanel->setFocus();
  key(QEvent::KeyPress, Qt::Key_Right);
  ASSERT_EQ(memory[kRightLatch], 0x00);
  QTest::keyClick(form.nbpPanel, Qt::Key_F2);  // saved while Right is held
  key(QEvent::KeyRelease, Qt::Key_Right);
  ASSERT_EQ(memory[kRightLatch], 0xFF);
  QTest::keyClick(form.nbpPanel, Qt::Key_F3);
  EXPECT_EQ(memory[kRightLatch], 0xFF) << "Right came back stuck";
  key(QEvent::KeyPress, Qt::Key_Left);
  EXPECT_EQ(memory[kLeftLatch], 0x00) << "Left works at once";
  QTest::keyClick(form.nbpPanel, Qt::Key_F3);  // saved with Left idle, loaded with it held
  EXPECT_EQ(memory[kLeftLatch], 0x00);
  key(QEvent::KeyRelease, Qt::Key_Left);
  EXPECT_EQ(memory[kLeftLatch], 0xFF);

  // Fire held with the mouse on its button through a load, and through a Reset's reload.
  QTest::mousePress(form.Button3, Qt::LeftButton);
  QTest::keyClick(form.nbpPanel, Qt::Key_F3);
  EXPECT_EQ(memory[kFireLatch], 0xFB);
  form.btnResetClick();
  EXPECT_EQ(memory[kFireLatch], 0xFB);
  QTest::mouseRelease(form.Button3, Qt::LeftButton);
  EXPECT_EQ(memory[kFireLatch], 0xFF);
  QTest::keyClick(form.nbpPanel, Qt::Key_F3);
  EXPECT_EQ(memory[kFireLatch], 0xFF);
  QTest::qWait(100);  // the key ups' typing
}

// A snapshot named at start stands in for the images; a refused one leaves the usual start,
// with the names given.
TEST_F(SnapshotMenuTest, ASnapshotNamedAtStartIsLoadedOrRefusedWithItsReason) {
  TForm1& form = Form();
  form.btnRunClick();
  for (int i = 0; i < 7; ++i) form.btnStepClick();
  form.sbSpeed->setValue(123456);
  chooserAnswer = Path("start.qsnap");
  Entry("Save snapshot...")->trigger();
  const CpuRecord saved = CpuState;
  form_.reset();

  ZeroMachine();
  StartNames names;
  names.snapshot = chooserAnswer.toStdString();
  form_ = std::make_unique<TForm1>(names);
  EXPECT_EQ(CpuState.pc, saved.pc);
  EXPECT_EQ(CpuState.hl, saved.hl);
  EXPECT_EQ(form_->sbSpeed->value(), 123456);
  EXPECT_FALSE(form_->RunTimer->isActive()) << "saved paused";
  EXPECT_EQ(form_->eRegPC->text(), QString::asprintf("%04X", saved.pc));
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
  form_.reset();

  WriteFile("other.bin", QByteArray("\x3E\x42", 2));  // LD A,42H
  names.snapshot = Path("rom.bin.qsnap").toStdString();
  WriteFile(QString::fromStdString(names.snapshot), QByteArray("QUORBSNP"));
  names.rom = "other.bin";
  form_ = std::make_unique<TForm1>(names);
  ASSERT_TRUE(WaitFor([&] { return !boxes_.isEmpty(); }));
  EXPECT_TRUE(boxes_.front().startsWith("Couldn't load snapshot " +
                                        QString::fromStdString(names.snapshot) + ": "))
      << boxes_.front().toStdString();
  EXPECT_EQ(form_->eROMFileName->text(), QStringLiteral("other.bin"));
  EXPECT_EQ(memory[0], 0x3E) << "the images named were loaded as without a snapshot";
  EXPECT_TRUE(form_->RunTimer->isActive());
}

}  // namespace

int main(int argc, char** argv) {
  // The remembered folder and the quick slot go to a home of the test's own.
  return RunWindowTestsAtHome(argc, argv);
}
