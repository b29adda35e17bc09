// The game view under Qt's offscreen platform: the display alone at a whole-number scale
// with sharp pixels, in a window or full screen, played with the display's keys and every
// shortcut of the main window, and left with Esc.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "machine/Display.h"
#include "machine/MemoryBus.h"
#include "panel/DisplayNote.h"
#include "panel/Form1.h"
#include "panel/GameView.h"
#include "panel/NoBackgroundPanel.h"

namespace {

const char kIdle[] = {0x18, char(0xFE)};  // JR $

class GameViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    WriteFile("rom.bin", QByteArray(kIdle, sizeof kIdle));
    WriteFile("code.bin", QByteArray());
    form_ = std::make_unique<TForm1>();
    form_->btnRunClick();  // paused
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
  }
  void TearDown() override {
    form_.reset();
    WindowFixture::TearDown();
  }

  QWidget* Open(Qt::KeyboardModifiers modifiers, Qt::Key key) {
    QTest::keyClick(form_->nbpPanel, key, modifiers);
    QWidget* view = OpenGameView(*form_);
    // The toolkit's own view of the active window follows the platform's a moment later.
    if (view != nullptr) {
      EXPECT_TRUE(WaitFor([&] { return QApplication::activeWindow() == view; }));
    }
    return view;
  }

  void Key(QWidget* to, QEvent::Type type, int key) {
    QKeyEvent event(type, key, Qt::NoModifier, QString(), false);
    QApplication::sendEvent(to, &event);
  }

  std::unique_ptr<TForm1> form_;
};

TEST(GameViewScaleTest, TheLargestWholeNumberThatFitsAndNeverLessThanOne) {
  const struct {
    QSize area;
    int scale;
  } cases[] = {{{512, 256}, 1},   {{1023, 512}, 1},  {{1024, 512}, 2}, {{1024, 511}, 1},
               {{1920, 1080}, 3}, {{3840, 2160}, 7}, {{2560, 600}, 2}, {{300, 100}, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(GameViewScale(c.area), c.scale) << c.area.width() << "x" << c.area.height();
  }
}

// Every machine pixel becomes a sharp square of scale x scale, the picture centred on black.
TEST_F(GameViewTest, ShowsTheDisplayAloneScaledByAWholeNumberWithSharpPixels) {
  PokeByte(0x0C00, 0x01);  // A in the top left cell
  PokeByte(0x13FF, 0x66);  // a mosaic in the bottom right one
  PokeByte(0x1000 + 64 * 7 + 30, 0x99);
  RefreshScreen();
  QWidget* view = Open(Qt::ControlModifier, Qt::Key_F);
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->isFullScreen());
  for (const QSize size : {QSize(1024, 512), QSize(1100, 700), QSize(1600, 800)}) {
    view->resize(size);
    const int scale = GameViewScale(size);
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shot.size(), size);
    const QPoint corner((size.width() - 512 * scale) / 2, (size.height() - 256 * scale) / 2);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 512; ++x) {
        const QRgb want = GetPixel(*screenBitmap, x, y);
        for (const QPoint d : {QPoint(0, 0), QPoint(scale - 1, scale - 1)}) {
          ASSERT_EQ(shot.pixel(corner + QPoint(x, y) * scale + d), want)
              << size.width() << ": " << x << "," << y;
        }
      }
    }
    // Black round the picture.
    EXPECT_EQ(shot.pixel(0, size.height() / 2), 0xFF000000u);
    EXPECT_EQ(shot.pixel(size.width() / 2, size.height() - 1), 0xFF000000u);
  }
  // It follows the display as the machine draws.
  PokeByte(0x0C01, 0x02);
  RefreshScreen();
  QTest::qWait(20);
  view->resize(1024, 512);
  const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shot.pixel(2 * (8 + 3), 2 * 4), GetPixel(*screenBitmap, 8 + 3, 4));
}

// In the view the display's keys play, the main window's shortcuts work, and Esc leaves it.
TEST_F(GameViewTest, PlaysWithTheDisplaysKeysAndTheWindowsShortcuts) {
  QWidget* view = Open(Qt::ControlModifier, Qt::Key_F);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->hasFocus());
  keyQueue.clear();
  Key(view, QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(memory[kRightLatch], 0x00);
  Key(view, QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_EQ(memory[kRightLatch], 0xFF);
  QTest::keyClick(view, Qt::Key_N, Qt::NoModifier);
  ASSERT_TRUE(WaitFor([] { return keyQueue == "RN" || keyQueue == "Rn"; }));

  QTest::keyClick(view, Qt::Key_F5);  // Run / Wait
  EXPECT_TRUE(form_->RunTimer->isActive());
  QTest::keyClick(view, Qt::Key_F5);
  EXPECT_FALSE(form_->RunTimer->isActive());
  CpuState.pc = 0x1234;
  QTest::keyClick(view, Qt::Key_R, Qt::ControlModifier);  // Reset
  EXPECT_EQ(CpuState.pc, 0);
  QTest::keyClick(view, Qt::Key_F2);  // quick save: its note shows in the view too
  QWidget* note = DisplayNoteOf(view);
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_TRUE(view->rect().contains(note->geometry()));

  Key(view, QEvent::KeyPress, Qt::Key_Space);
  EXPECT_EQ(memory[kFireLatch], 0xFB);
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(view->isVisible());
  EXPECT_EQ(OpenGameView(*form_), nullptr);
  EXPECT_EQ(memory[kFireLatch], 0xFF) << "leaving the view lets every switch go";
  EXPECT_TRUE(WaitFor([&] { return form_->nbpPanel->hasFocus(); }))
      << "the keyboard goes back to the display";
}

// Alt+Enter opens the view full screen and then switches it between full screen and a
// window; Ctrl+F in the view leaves it.
TEST_F(GameViewTest, FullScreenAndBack) {
  QWidget* view = Open(Qt::AltModifier, Qt::Key_Return);
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->isFullScreen());
  QTest::keyClick(view, Qt::Key_Return, Qt::AltModifier);
  EXPECT_FALSE(view->isFullScreen());
  EXPECT_TRUE(view->isVisible());
  EXPECT_EQ(view->width() % 512, 0);
  EXPECT_EQ(view->width() / 512, view->height() / 256) << "a window the size of the picture";
  QTest::keyClick(view, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
  EXPECT_TRUE(view->isFullScreen());
  QTest::keyClick(view, Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(view->isVisible());
}

}  // namespace
