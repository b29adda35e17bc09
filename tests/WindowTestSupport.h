// Shared pieces of the window tests, which drive the real window under Qt's offscreen
// platform: the fixture's folder, writing the image files, the message boxes the window opens
// and closing them as an operator would, and waiting on the event loop with a bound.
// WindowTestMain.cpp holds the main() that makes the QApplication and runs the tests.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// Writes the file (a name relative to the current folder); fails the test if it cannot.
void WriteFile(const QString& name, const QByteArray& bytes);

// The message boxes on screen now.
QList<QMessageBox*> OpenBoxes();

// While started, every 5 ms each box on screen is handed to note and closed with OK, as an
// operator would; the tests look at what note kept. While leaveOpen is set the boxes stay
// open (for a test that acts from inside a box's own loop).
class BoxCloser {
 public:
  explicit BoxCloser(std::function<void(QMessageBox*)> note);
  void Start() { timer_.start(5); }
  void Stop() { timer_.stop(); }
  bool leaveOpen = false;

 private:
  QTimer timer_;
};

// Lets the event loop run (so the window works and boxes are closed) until the condition
// holds, or returns false after the given time.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > milliseconds) return false;
    QTest::qWait(5);
  }
  return true;
}

// Each test starts from a cleared machine and display, in a temporary folder of its own made
// the current one (the window opens its files by relative names); TearDown makes the previous
// folder current again. A fixture that overrides them calls these: SetUp first, TearDown last.
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  QTemporaryDir folder_;
  QString previousFolder_;
};

// Makes the QApplication (on the offscreen platform unless one is set) and runs the tests,
// with the settings in a folder of their own that is removed afterwards.
int RunWindowTests(int argc, char** argv);
