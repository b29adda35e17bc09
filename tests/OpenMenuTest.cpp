// Opening images and the demo from the display menu, the hint for a start without images,
// and the screenshot dialog, under Qt's offscreen platform: the dialogs remember their
// folders, a screenshot named without an extension is a .png, and the hint is a note beside
// the display only when no image was named and one is missing.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "machine/MemoryBus.h"
#include "panel/DisplayNote.h"
#include "panel/FileDialogs.h"
#include "panel/Form1.h"
#include "panel/OpenMenu.h"
#include "panel/StartNames.h"

namespace {

const char kIdle[] = {0x18, char(0xFE)};  // JR $

// The seam for the file dialogs: the names it answers in turn, and where each one started.
QStringList answers;
QStringList starts;
QString FakeDialog(QWidget*, const FileKind&, const QString& start) {
  starts.append(start);
  return answers.isEmpty() ? QString() : answers.takeFirst();
}

class OpenMenuTest : public PausedWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PausedWindowFixture::SetUp());
    QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb")).clear();
    answers.clear();
    starts.clear();
  }

  void Open(const StartNames& names = {}) {
    PausedWindowFixture::Open(names);
    HintIfImagesMissing(*form_, names);
  }

  QAction* Entry(const char* text) {
    for (QAction* action : form_->displayMenu->actions()) {
      if (action->text() == QLatin1String(text)) return action;
    }
    return nullptr;
  }

  QString Hint() {
    auto* note = qobject_cast<QLabel*>(DisplayNoteOf(form_.get()));
    return note != nullptr && note->isVisible() ? note->text() : QString();
  }
};

TEST_F(OpenMenuTest, OpeningNamesBothImagesAndResetsWithThem) {
  WriteFile("rom.bin", QByteArray(kIdle, sizeof kIdle));
  WriteFile("code.bin", QByteArray());
  QDir(folder_.path()).mkpath(QStringLiteral("mine"));
  WriteFile("mine/fw.bin", QByteArray("\x3E\x11", 2));
  WriteFile("mine/game.bin", QByteArray("\x3E\x22", 2));
  Open();
  form_->btnRunClick();  // paused: Reset keeps it so
  fileDialogRunner = FakeDialog;
  const QString mine = QDir(folder_.path()).filePath(QStringLiteral("mine"));
  answers = QStringList{mine + "/fw.bin", mine + "/game.bin"};
  QAction* open = Entry("Open firmware and program...");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  CpuState.pc = 0x1234;
  open->trigger();
  EXPECT_EQ(form_->eROMFileName->text(), mine + "/fw.bin");
  EXPECT_EQ(form_->eExecFileName->text(), mine + "/game.bin");
  EXPECT_EQ(memory[1], 0x11);
  EXPECT_EQ(memory[0xC001], 0x22);
  EXPECT_EQ(CpuState.pc, 0) << "reset";
  EXPECT_FALSE(form_->RunTimer->isActive());
  // The second dialog, and the next time both, start where the images were chosen.
  answers.clear();
  open->trigger();  // cancelled: nothing changes
  ASSERT_EQ(starts.size(), 3);
  EXPECT_EQ(starts[0], QDir::currentPath());
  EXPECT_EQ(starts[1], mine);
  EXPECT_EQ(starts[2], mine);
  EXPECT_EQ(form_->eROMFileName->text(), mine + "/fw.bin");
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

// The test program runs from the build folder, whose demo the build assembled.
TEST_F(OpenMenuTest, OpenTheDemoLoadsTheBundledGame) {
  const QString demo = DemoFolder();
  ASSERT_FALSE(demo.isEmpty());
  ASSERT_TRUE(QFileInfo(demo + "/code.bin").isFile());
  Open();  // no images here: the window says so, then runs nothing
  EXPECT_EQ(boxes_.size(), 2) << boxes_.join('\n').toStdString();
  Entry("Open the demo")->trigger();
  EXPECT_EQ(form_->eROMFileName->text(), demo + "/rom.bin");
  EXPECT_EQ(form_->eExecFileName->text(), demo + "/code.bin");
  EXPECT_EQ(memory[0xC000], 0x18) << "the game's signature: JR over QRB";
  EXPECT_EQ(memory[0xC002], 'Q');
}

// The hint comes after the window's own boxes, once, only without names and images.
TEST_F(OpenMenuTest, AStartWithoutImagesPointsToOpenAndTheDemo) {
  Open();
  EXPECT_EQ(boxes_.size(), 2);
  const QString hint = Hint();
  EXPECT_TRUE(hint.contains("\"Open firmware and program...\"")) << hint.toStdString();
  EXPECT_TRUE(hint.contains("\"Open the demo\" (" + DemoFolder() + ")")) << hint.toStdString();
  form_.reset();

  WriteFile("fw.bin", QByteArray(kIdle, sizeof kIdle));
  StartNames named;
  named.rom = "fw.bin";  // a name given: its own box says what is missing
  Open(named);
  EXPECT_EQ(Hint(), QString());
  form_.reset();

  WriteFile("rom.bin", QByteArray(kIdle, sizeof kIdle));
  WriteFile("code.bin", QByteArray());
  Open();
  EXPECT_EQ(Hint(), QString()) << "both default images are there";
}

// The real dialog: it starts in the folder of the last screenshot, and a name typed without
// an extension is saved as a .png.
TEST_F(OpenMenuTest, TheScreenshotDialogRemembersItsFolderAndAddsPng) {
  WriteFile("rom.bin", QByteArray(kIdle, sizeof kIdle));
  WriteFile("code.bin", QByteArray());
  Open();
  QDir(folder_.path()).mkpath(QStringLiteral("shots"));
  const QString shots = QDir(folder_.path()).filePath(QStringLiteral("shots"));
  QString startedIn;
  // Answers the dialog as an operator would: types the name, or cancels when it is empty.
  const auto answer = [&](const QString& typed) {
    QTimer::singleShot(0, [&, typed] {
      WaitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); });
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      startedIn = dialog->directory().absolutePath();
      if (typed.isEmpty()) {
        dialog->reject();
        return;
      }
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(typed);
      QMetaObject::invokeMethod(dialog, "accept");
    });
  };
  QAction* save = Entry("Save screenshot...");
  ASSERT_NE(save, nullptr);
  answer(shots + "/title");
  save->trigger();
  EXPECT_EQ(startedIn, QDir::currentPath());
  EXPECT_TRUE(QImage(shots + "/title.png").size() == QSize(512, 256));
  EXPECT_FALSE(QFileInfo::exists(shots + "/title"));
  answer(QString());
  save->trigger();
  EXPECT_EQ(startedIn, shots);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  // The remembered folders go to a home of the test's own, and Qt's own dialogs are used.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
  qputenv("XDG_DATA_HOME", home.filePath("data").toLocal8Bit());
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  return RunWindowTests(argc, argv);
}
