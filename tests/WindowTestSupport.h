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
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "panel/Form1.h"
#include "panel/StartNames.h"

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

// A message box the window opened, as the closer saw it before closing it.
struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  int buttonCount;
};

// The window tests' fixture: WindowFixture's folder and cleared machine, a closer that notes
// every message box (in seen_, and its text in boxes_) and closes it with OK, and the window
// (form_), opened by Open or OpenPaused over whatever images the test has written. TearDown
// closes the window first, then stops the closer and puts the real file dialog back.
class PausedWindowFixture : public WindowFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Makes and shows the window with these names, running as a window starts.
  TForm1& Open(const StartNames& names = {});
  // The same, then paused: its run timer stopped, so nothing runs unless a test asks.
  TForm1& OpenPaused(const StartNames& names = {});
  // Stops the run timer if it is running.
  void Pause();

  std::unique_ptr<TForm1> form_;
  std::vector<SeenBox> seen_;
  QStringList boxes_;
  BoxCloser boxCloser_{[this](QMessageBox* box) {
    seen_.push_back(
        {box->windowTitle(), box->text(), box->icon(), static_cast<int>(box->buttons().size())});
    boxes_.append(box->text());
  }};
};

// Makes the QApplication (on the offscreen platform unless one is set) and runs the tests,
// with the settings in a folder of their own that is removed afterwards.
int RunWindowTests(int argc, char** argv);
// The same with a home of the program's own (XDG_CONFIG_HOME and XDG_DATA_HOME in a temporary
// folder): the settings and data files it writes stay its own.
int RunWindowTestsAtHome(int argc, char** argv);
