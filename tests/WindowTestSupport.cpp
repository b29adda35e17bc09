/*
 * Runs the window tests in one process, with files and settings kept in temporary folders.
 * RunWindowTests sets the environment before it builds the QApplication, and the fixture then
 * switches the current folder around each test. BoxCloser polls OpenBoxes from a timer, so boxes
 * get answered even while a test waits inside a box's own loop.
 */
#include "WindowTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QWidget>
#include <cstring>

#include "TestMachine.h"
#include "machine/Display.h"

void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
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
    for (QMessageBox* box : OpenBoxes()) {
      note(box);
      // The box must have an OK button, since button() returns null for one it lacks.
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
  // Steps out of folder_ before its destructor deletes it.
  QDir::setCurrent(previousFolder_);
}

int RunWindowTests(int argc, char** argv) {
  // Test discovery runs the program too, outside CTest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The settings the window keeps (the debugger's layout) go to a folder of the run's own.
  QTemporaryDir config;
  // Declared before application, config is destroyed after it, so the folder outlasts the
  // QApplication.
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
