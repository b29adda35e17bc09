/*
 * Runs window tests against a real TForm1 in a scratch folder, while a timer dismisses the message
 * boxes that would otherwise wait for an operator. The runner prepares the environment, builds the
 * QApplication and then runs the tests. For each paused-window test, SetUp clears the machine,
 * enters the folder and starts the closer; the test then opens the form, and TearDown undoes these
 * steps in reverse.
 */
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>
#include <cstring>

#include "TestMachine.h"
#include "machine/Display.h"
#include "panel/FileDialogs.h"

void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  // A failed open returns from this function only; the calling test carries on unless it checks
  // for the failure.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QList<QMessageBox*> OpenBoxes() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible()) boxes.append(box);
  }
  return boxes;
}

BoxCloser::BoxCloser(std::function<void(QMessageBox*)> note) {
  QObject::connect(&timer_, &QTimer::timeout, [this, note = std::move(note)] {
    if (leaveOpen) return;
    // The loop walks a list built beforehand, so closing a box cannot disturb the iteration.
    for (QMessageBox* box : OpenBoxes()) {
      note(box);
      box->button(QMessageBox::Ok)->click();
    }
  });
}

void WindowFixture::SetUp() {
  ZeroMachine();
  std::memset(videoShadow, 0, sizeof videoShadow);
  ASSERT_TRUE(folder_.isValid());
  previousFolder_ = QDir::currentPath();
  QDir::setCurrent(folder_.path());
}

void WindowFixture::TearDown() {
  QDir::setCurrent(previousFolder_);
}

void PausedWindowFixture::SetUp() {
  // A fatal failure in the base SetUp returns here, before the closer starts.
  ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
  boxCloser_.Start();
}

void PausedWindowFixture::TearDown() {
  form_.reset();
  boxCloser_.Stop();
  fileDialogRunner = RunFileDialog;
  WindowFixture::TearDown();
}

TForm1& PausedWindowFixture::Open(const StartNames& names) {
  form_ = std::make_unique<TForm1>(names);
  form_->show();
  return *form_;
}

TForm1& PausedWindowFixture::OpenPaused(const StartNames& names) {
  Open(names);
  Pause();
  return *form_;
}

void PausedWindowFixture::Pause() {
  if (form_->RunTimer->isActive()) form_->btnRunClick();
}

int RunWindowTests(int argc, char** argv) {
  // Test discovery runs the program too, outside CTest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The settings the window keeps (the debugger's layout) go to a folder of the run's own.
  QTemporaryDir config;
  // Set before the QApplication exists; config is declared first, so its folder outlives the
  // application.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

int RunWindowTestsAtHome(int argc, char** argv) {
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
  return RunWindowTests(argc, argv);
}
