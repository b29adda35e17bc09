// The window's keyboard, shortcuts, context-menu tools, fonts and placement under Qt's
// offscreen platform: keys on the display panel reach the queue and the switch latches as the
// buttons do, focus loss lets every switch go, the shortcuts call the buttons' handlers, the
// copied screen text is the display's, labels and captions fit, and the window stays on screen.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QTest>
#include <cstring>
#include <memory>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "host/examine/ScreenText.h"
#include "machine/Display.h"
#include "machine/MemoryBus.h"
#include "panel/DebuggerWindow.h"
#include "panel/Form1.h"
#include "panel/KeysHelp.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/ScreenMenu.h"
#include "panel/WindowPlacement.h"

namespace {

// JR $ : the machine idles while the tests drive the window.
const char kIdle[] = {0x18, char(0xFE)};

class KeyboardPlayTest : public PausedWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PausedWindowFixture::SetUp());
    WriteFile("rom.bin", QByteArray(kIdle, sizeof kIdle));
    WriteFile("code.bin", QByteArray("\x00", 1));
    OpenPaused();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    keyQueue.clear();
  }

  // A key event as the host delivers it to the focused panel.
  void Key(QEvent::Type type, int key, const QString& text = QString(), bool autoRepeat = false,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    QApplication::sendEvent(form_->nbpPanel, &event);
  }
  void Down(int key, const QString& text = QString(), bool autoRepeat = false) {
    Key(QEvent::KeyPress, key, text, autoRepeat);
  }
  // A switch key's release types once no press of it has followed for 40 ms: wait that out.
  void Up(int key, const QString& text = QString(), bool autoRepeat = false) {
    Key(QEvent::KeyRelease, key, text, autoRepeat);
    if (!autoRepeat) QTest::qWait(100);
  }

  static std::array<int, 3> Latches() {
    return {memory[kFireLatch], memory[kLeftLatch], memory[kRightLatch]};
  }

  QAction* Action(const char* text) {
    for (QAction* action : form_->displayMenu->actions()) {
      if (action->text() == QLatin1String(text)) return action;
    }
    return nullptr;
  }
};

using Latches3 = std::array<int, 3>;  // Fire, Left, Right
constexpr Latches3 kIdleLatches{0xFF, 0xFF, 0xFF};

TEST_F(KeyboardPlayTest, PanelHasTheFocusAndAFrameThatLeavesThePictureAlone) {
  TForm1& form = *form_;
  EXPECT_TRUE(form.nbpPanel->hasFocus());
  PokeByte(0x0C00, 0x01);  // a capital A in the top left cell
  PokeByte(0x13FF, 0xFF);  // a solid mosaic in the bottom right one
  RefreshScreen();
  const QRgb highlight = form.palette().color(QPalette::Highlight).rgb();
  const auto check = [&](bool focused) {
    const QImage shot = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y) {
      for (int x = 0; x < 512; ++x) {
        ASSERT_EQ(shot.pixel(8 + x, 8 + y), GetPixel(*screenBitmap, x, y)) << x << "," << y;
      }
    }
    // The frame: top left inside the bevel, bottom right just outside it.
    for (const QPoint at : {QPoint(5, 5), QPoint(6, 100), QPoint(300, 6), QPoint(521, 100),
                            QPoint(522, 266), QPoint(100, 265)}) {
      EXPECT_EQ(shot.pixel(at) == highlight, focused) << at.x() << "," << at.y();
    }
  };
  check(true);
  form.btnN->setFocus();
  check(false);
  QTest::mouseClick(form.nbpPanel, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
  EXPECT_TRUE(form.nbpPanel->hasFocus());
  check(true);
  QTest::keyClick(form.nbpPanel, Qt::Key_Tab);
  EXPECT_FALSE(form.nbpPanel->hasFocus()) << "Tab leaves the panel";
  EXPECT_EQ(keyQueue, "");
}

TEST_F(KeyboardPlayTest, PrintableKeysAreTypedAsTheHostGivesThem) {
  struct Case {
    int key;
    QString text;
    Qt::KeyboardModifiers modifiers;
    const char* typed;
  };
  const Case cases[] = {
      {Qt::Key_N, "n", Qt::NoModifier, "n"},
      {Qt::Key_N, "N", Qt::ShiftModifier, "N"},
      {Qt::Key_7, "7", Qt::NoModifier, "7"},
      {Qt::Key_BracketLeft, "[", Qt::NoModifier, "["},
      {Qt::Key_Plus, "+", Qt::KeypadModifier, "+"},
      {Qt::Key_Eacute, QString(QChar(0xE9)), Qt::NoModifier, "\xE9"},
      // No machine meaning: ignored.
      {Qt::Key_F7, "", Qt::NoModifier, ""},
      {Qt::Key_Shift, "", Qt::ShiftModifier, ""},
      {Qt::Key_Control, "", Qt::ControlModifier, ""},
      {Qt::Key_N, "\x0E", Qt::ControlModifier, ""},
      {Qt::Key_N, "n", Qt::AltModifier, ""},
      {Qt::Key_Escape, "\x1B", Qt::NoModifier, ""},
      {Qt::Key_Return, "\r", Qt::NoModifier, ""},
      {Qt::Key_unknown, QString(QChar(0x20AC)), Qt::NoModifier, ""},  // the euro sign
      {Qt::Key_Down, "", Qt::NoModifier, ""},
  };
  for (const Case& c : cases) {
    keyQueue.clear();
    Key(QEvent::KeyPress, c.key, c.text, false, c.modifiers);
    Key(QEvent::KeyRelease, c.key, c.text, false, c.modifiers);
    EXPECT_EQ(keyQueue, c.typed) << c.key;
    EXPECT_EQ(Latches(), kIdleLatches) << c.key;
  }
  // An auto-repeated letter types nothing more.
  keyQueue.clear();
  Down(Qt::Key_N, "n");
  Down(Qt::Key_N, "n", true);
  Down(Qt::Key_N, "n", true);
  Up(Qt::Key_N, "n");
  EXPECT_EQ(keyQueue, "n");
  // What was typed reaches the program at the keyboard port, as the buttons' keys do.
  EXPECT_EQ(PortIn(0x00FF), 0x4E);
  EXPECT_EQ(PortIn(0x00FF), 0x00);
}

TEST_F(KeyboardPlayTest, ArrowsAndFireKeysHoldTheSwitchesTogether) {
  Down(Qt::Key_Right);
  EXPECT_EQ(Latches(), (Latches3{0xFF, 0xFF, 0x00}));
  Down(Qt::Key_Space, " ");
  EXPECT_EQ(Latches(), (Latches3{0xFB, 0xFF, 0x00}));
  Down(Qt::Key_Left);
  EXPECT_EQ(Latches(), (Latches3{0xFB, 0x00, 0x00}));
  EXPECT_EQ(keyQueue, "") << "a key down only holds";

  Up(Qt::Key_Right);
  EXPECT_EQ(Latches(), (Latches3{0xFB, 0x00, 0xFF}));
  Up(Qt::Key_Space, " ");
  Up(Qt::Key_Left);
  EXPECT_EQ(Latches(), kIdleLatches);
  EXPECT_EQ(keyQueue, "R L") << "each key up types its button's key once";

  // Space and Up both hold Fire: it stays held until the last of them goes up.
  keyQueue.clear();
  Down(Qt::Key_Up);
  Down(Qt::Key_Space, " ");
  Up(Qt::Key_Up);
  EXPECT_EQ(memory[kFireLatch], 0xFB);
  Up(Qt::Key_Space, " ");
  EXPECT_EQ(memory[kFireLatch], 0xFF);
  EXPECT_EQ(keyQueue, "  ");

  // Holding Fire never turns a letter into a shortcut: "r" is typed, nothing resets.
  keyQueue.clear();
  CpuState.pc = 0x1234;
  Down(Qt::Key_Space, " ");
  QTest::keyClick(form_->nbpPanel, Qt::Key_R, Qt::NoModifier);
  EXPECT_EQ(CpuState.pc, 0x1234);
  Up(Qt::Key_Space, " ");
  EXPECT_EQ(keyQueue, "r ");
}

// The latch follows the key at once; only the button's key waits to be typed, and a press
// that follows within that time (a repeat) types nothing.
TEST_F(KeyboardPlayTest, AKeyUpLetsTheSwitchGoAtOnceAndOnlyTheTypingWaits) {
  Down(Qt::Key_Right);
  Key(QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_EQ(memory[kRightLatch], 0xFF) << "let go at the key up, not later";
  EXPECT_EQ(keyQueue, "") << "the typing waits for a repeat's press";
  ASSERT_TRUE(WaitFor([] { return keyQueue == "R"; }));

  keyQueue.clear();
  Down(Qt::Key_Left);
  Key(QEvent::KeyRelease, Qt::Key_Left);
  EXPECT_EQ(memory[kLeftLatch], 0xFF);
  Down(Qt::Key_Left);  // within the 40 ms: the release was half of a repeat
  EXPECT_EQ(memory[kLeftLatch], 0x00);
  QTest::qWait(100);
  EXPECT_EQ(keyQueue, "");
  Up(Qt::Key_Left);
  EXPECT_EQ(keyQueue, "L");
}

// While the machine runs, a tap too short for any tick to fall inside it still holds the
// switch for exactly one tick; a longer hold ends at the key up.
TEST_F(KeyboardPlayTest, TheShortestTapHoldsTheSwitchForOneTick) {
  // loop: LD A,(1C1DH) / OR A / JR NZ,skip / LD HL,2000H / INC (HL) / skip: HALT / JR loop:
  // one pass a tick, counting at 2000H the ticks that saw Right held.
  const unsigned char counter[] = {0x3A, 0x1D, 0x1C, 0xB7, 0x20, 0x04, 0x21,
                                   0x00, 0x20, 0x34, 0x76, 0x18, 0xF3};
  std::memcpy(memory, counter, sizeof counter);
  memory[0x2000] = 0;
  CpuState.pc = 0;
  form_->btnRunClick();  // running
  ASSERT_TRUE(form_->RunTimer->isActive());
  const auto ticks = [] { return int(memory[0x2000]); };

  Down(Qt::Key_Right);
  Key(QEvent::KeyRelease, Qt::Key_Right);  // in the same turn of the event loop
  EXPECT_EQ(memory[kRightLatch], 0x00) << "held until a tick has seen it";
  ASSERT_TRUE(WaitFor([] { return memory[kRightLatch] == 0xFF; }));
  QTest::qWait(100);
  EXPECT_EQ(ticks(), 1);

  Down(Qt::Key_Right);
  ASSERT_TRUE(WaitFor([&] { return ticks() >= 4; }));
  Key(QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_EQ(memory[kRightLatch], 0xFF) << "a hold that ticks have seen ends at the key up";
  const int seen = ticks();
  QTest::qWait(100);
  EXPECT_EQ(ticks(), seen);
  form_->btnRunClick();
}

TEST_F(KeyboardPlayTest, AutoRepeatNeitherPressesAgainNorTypes) {
  Down(Qt::Key_Right);
  memory[kRightLatch] = 0x55;  // the program's own write: a repeat must not press again
  for (int i = 0; i < 5; ++i) {
    Up(Qt::Key_Right, QString(), true);
    EXPECT_EQ(memory[kRightLatch], 0x55) << "a repeated release is no release";
    Down(Qt::Key_Right, QString(), true);
    EXPECT_EQ(memory[kRightLatch], 0x55);
  }
  Down(Qt::Key_Right);  // a second press without a release (a lost event) holds no further
  EXPECT_EQ(memory[kRightLatch], 0x55);
  EXPECT_EQ(keyQueue, "");
  Up(Qt::Key_Right);
  EXPECT_EQ(memory[kRightLatch], 0xFF);
  EXPECT_EQ(keyQueue, "R");
  Up(Qt::Key_Right);  // a release of a key not held: nothing
  EXPECT_EQ(keyQueue, "R");

  // A repeat the host did not mark: a plain release and at once a press of the same key.
  keyQueue.clear();
  Down(Qt::Key_Space, " ");
  for (int i = 0; i < 3; ++i) {
    Key(QEvent::KeyRelease, Qt::Key_Space, " ");
    Down(Qt::Key_Space, " ");
  }
  QTest::qWait(100);
  EXPECT_EQ(memory[kFireLatch], 0xFB);
  EXPECT_EQ(keyQueue, "");
  Up(Qt::Key_Space, " ");
  EXPECT_EQ(memory[kFireLatch], 0xFF);
  EXPECT_EQ(keyQueue, " ");

  // Keys used at once after a key up still reach the queue in the order they were used.
  keyQueue.clear();
  Down(Qt::Key_Right);
  Down(Qt::Key_Left);
  Down(Qt::Key_Space, " ");
  Key(QEvent::KeyRelease, Qt::Key_Space, " ");
  Key(QEvent::KeyRelease, Qt::Key_Right);
  Key(QEvent::KeyPress, Qt::Key_N, "N");
  Key(QEvent::KeyRelease, Qt::Key_Left);
  Down(Qt::Key_Up);
  EXPECT_EQ(keyQueue, " RNL");
  EXPECT_EQ(Latches(), (Latches3{0xFB, 0xFF, 0xFF}));
  Up(Qt::Key_Up);
}

TEST_F(KeyboardPlayTest, LosingTheFocusReleasesEverySwitchAndTypesNothing) {
  TForm1& form = *form_;
  Down(Qt::Key_Left);
  Down(Qt::Key_Right);
  Down(Qt::Key_Up);
  EXPECT_EQ(Latches(), (Latches3{0xFB, 0x00, 0x00}));
  form.btnStep->setFocus();  // Tab, or a click on a control
  EXPECT_EQ(Latches(), kIdleLatches);
  Up(Qt::Key_Left);  // the key comes up later, elsewhere: nothing more happens
  EXPECT_EQ(keyQueue, "");

  // A key that came up just before the focus went did come up on the panel: it types.
  form.nbpPanel->setFocus();
  Down(Qt::Key_Right);
  Key(QEvent::KeyRelease, Qt::Key_Right);
  form.btnStep->setFocus();
  EXPECT_EQ(Latches(), kIdleLatches);
  EXPECT_EQ(keyQueue, "R");

  keyQueue.clear();
  form.nbpPanel->setFocus();
  Down(Qt::Key_Space, " ");
  EXPECT_EQ(memory[kFireLatch], 0xFB);
  QWidget other;  // another window takes over
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(Latches(), kIdleLatches);
  EXPECT_EQ(keyQueue, "");
}

TEST_F(KeyboardPlayTest, AFocusedButtonKeepsTheToolkitsKeys) {
  TForm1& form = *form_;
  form.Button3->setFocus();
  QTest::keyClick(form.Button3, Qt::Key_Space);
  EXPECT_EQ(keyQueue, " ");
  EXPECT_EQ(memory[kFireLatch], 0xFF);
  form.Button2->setFocus();
  QTest::keyPress(form.Button2, Qt::Key_Right);
  EXPECT_EQ(memory[kRightLatch], 0xFF) << "an arrow on a button moves the focus, no switch";
  QTest::keyRelease(form.Button2, Qt::Key_Right);
  EXPECT_EQ(keyQueue, " ");
}

TEST_F(KeyboardPlayTest, ShortcutsCallTheRunControlHandlers) {
  TForm1& form = *form_;
  // Paused by SetUp: F5 runs, F5 again pauses.
  QTest::keyClick(&form, Qt::Key_F5);
  EXPECT_TRUE(form.RunTimer->isActive());
  EXPECT_EQ(form.btnRun->text(), "WAIT");
  QTest::keyClick(form.eRegA, Qt::Key_F5);  // from any control of the window
  EXPECT_FALSE(form.RunTimer->isActive());
  EXPECT_EQ(form.btnRun->text(), "RUN");

  CpuState.pc = 0x0000;
  tStateTotal = 0;
  QTest::keyClick(form.nbpPanel, Qt::Key_F11);
  EXPECT_EQ(tStateTotal, 4);
  EXPECT_EQ(form.eRegPC->text(), "0000");  // JR $ runs and stays
  CpuState.pc = 0x2000;
  QTest::keyClick(form.nbpPanel, Qt::Key_F11);
  EXPECT_EQ(form.eRegPC->text(), "2001");       // NOP at 0x2000
  QTest::keyClick(form.nbpPanel, Qt::Key_F10);  // step over: a NOP is a plain step
  EXPECT_EQ(form.eRegPC->text(), "2002");
  EXPECT_FALSE(form.RunTimer->isActive());

  keyQueue = "NN";
  CpuState.pc = 0x4321;
  QTest::keyClick(form.nbpPanel, Qt::Key_R, Qt::ControlModifier);
  EXPECT_EQ(CpuState.pc, 0x0000);
  EXPECT_EQ(keyQueue, "");
  EXPECT_FALSE(form.RunTimer->isActive()) << "Reset keeps the run state";

  // The tooltips name the keys.
  const struct {
    QWidget* widget;
    const char* key;
  } tips[] = {{form.btnRun, "F5"},
              {form.btnStep, "F11"},
              {form.btnStep, "F10 steps over"},
              {form.btnReset, "Ctrl+R"},
              {form.Button1, "Left"},
              {form.Button2, "Right"},
              {form.Button3, "Space"},
              {form.Button3, "Up"},
              {form.sbSpeed, "T-states"},
              {form.eRegF, "H half carry"},
              {form.eRegF_P, "N subtract"},
              {form.btnSaveData, "R only read"}};
  for (const auto& tip : tips) {
    EXPECT_TRUE(tip.widget->toolTip().contains(QLatin1String(tip.key))) << tip.key;
  }
}

TEST_F(KeyboardPlayTest, ContextMenuCopiesTheScreenAsTextAndSavesItsPicture) {
  TForm1& form = *form_;
  const struct {
    const char* text;
    QKeySequence shortcut;
  } entries[] = {
      {"Run / Wait", QKeySequence(Qt::Key_F5)},
      {"Step", QKeySequence(Qt::Key_F11)},
      {"Step over", QKeySequence(Qt::Key_F10)},
      {"Reset", QKeySequence(Qt::CTRL | Qt::Key_R)},
      {"Save screenshot...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {"Copy screen as text", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
  };
  for (const auto& entry : entries) {
    QAction* action = Action(entry.text);
    ASSERT_NE(action, nullptr) << entry.text;
    EXPECT_EQ(action->shortcut(), entry.shortcut) << entry.text;
    EXPECT_TRUE(form.actions().contains(action)) << entry.text;
  }

  PokeByte(0x0C00, 0x08);       // capital H at row 0, column 0
  PokeByte(0x0C00 + 64, 0x49);  // small i at row 1, column 0
  QApplication::clipboard()->clear();
  QTest::keyClick(form.nbpPanel, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
  const QString copied = QApplication::clipboard()->text();
  EXPECT_EQ(copied, QString::fromLatin1(ScreenText().c_str()));
  EXPECT_EQ(copied.count('\n'), 16);
  EXPECT_TRUE(copied.startsWith("H")) << copied.left(64).toStdString();
  EXPECT_EQ(copied.section('\n', 1, 1).left(1), "i");

  RefreshScreen();
  SaveScreenshotAs(form, QStringLiteral("shot.png"));
  QImage shot(QStringLiteral("shot.png"));
  ASSERT_EQ(shot.size(), QSize(512, 256));
  shot = shot.convertToFormat(QImage::Format_RGB32);
  for (const QPoint at : {QPoint(3, 2), QPoint(0, 0), QPoint(511, 255), QPoint(2, 17)}) {
    EXPECT_EQ(shot.pixel(at), GetPixel(*screenBitmap, at.x(), at.y()));
  }
  EXPECT_TRUE(boxes_.empty());
  SaveScreenshotAs(form, QStringLiteral("no/such/folder/shot.png"));
  ASSERT_EQ(boxes_.size(), 1) << "a failed write is shown in the error box";
  EXPECT_TRUE(boxes_[0].contains("no/such/folder/shot.png")) << boxes_[0].toStdString();
}

TEST_F(KeyboardPlayTest, SpeedLabelAndButtonCaptionsFit) {
  TForm1& form = *form_;
  // The window asks for the families it was laid out in and gets the fonts with their metrics.
  EXPECT_EQ(form.font().family(), "MS Sans Serif");
  EXPECT_EQ(QFontInfo(form.lSpeed->font()).family(), "Liberation Sans");
  EXPECT_EQ(QFontInfo(form.eRegA->font()).family(), "Liberation Mono");
  EXPECT_EQ(form.Sectimer->timerType(), Qt::PreciseTimer);

  // The top of the slider: 199,000 T-states a tick, 100 ticks a second.
  form.sbSpeed->setValue(form.sbSpeed->minimum());
  tStateTotal = 100 * (200000 - form.sbSpeed->value());
  form.SectimerTimer();
  ASSERT_EQ(form.lSpeed->text(), "19.90 MHz");
  const int textWidth = form.lSpeed->fontMetrics().horizontalAdvance(form.lSpeed->text());
  EXPECT_LE(textWidth, form.lSpeed->width());
  EXPECT_LE(form.lSpeed->x() + form.lSpeed->width(), form.sbSpeed->x())
      << "the label runs under the slider";

  for (QPushButton* button : form.findChildren<QPushButton*>()) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width())
        << button->text().toStdString();
  }
}

// The keys --help, the manual page and the README list are the window's own: every action
// with a shortcut, in the main window, the game view and the debugger, has its key and its
// text in the table, and the table has no key that no action carries.
TEST_F(KeyboardPlayTest, TheKeysHelpListsEveryShortcutOfBothWindows) {
  TForm1& form = *form_;
  QTest::keyClick(form.nbpPanel, Qt::Key_F, Qt::ControlModifier);  // the game view
  QWidget* view = form.findChild<QWidget*>(QStringLiteral("gameView"));
  ASSERT_NE(view, nullptr);
  form.OpenDebugger();
  const auto own = [](QWidget* widget, QWidget* except) {
    QList<QAction*> actions;
    for (QAction* action : widget->actions()) {
      if (except == nullptr || !except->actions().contains(action)) actions.append(action);
    }
    return actions;
  };
  const QList<QAction*> windows[] = {own(&form, nullptr), own(view, &form),
                                     own(form.debuggerWindow, nullptr)};
  const char* headings[] = {"Keys in the main window and the game view:", "Keys in the game view:",
                            "Keys in the debugger window:"};
  for (int w = 0; w < 3; ++w) {
    const KeyGroup* group = nullptr;
    for (int g = 0; g < kKeyGroupCount; ++g) {
      if (QLatin1String(kKeyGroups[g].heading) == QLatin1String(headings[w]))
        group = &kKeyGroups[g];
    }
    ASSERT_NE(group, nullptr) << headings[w];
    ASSERT_TRUE(group->actions);
    QStringList listed, carried;
    for (int k = 0; k < group->count; ++k) {
      listed << QStringLiteral("%1 %2").arg(QLatin1String(group->keys[k].keys),
                                            QLatin1String(group->keys[k].what));
    }
    for (QAction* action : windows[w]) {
      for (const QKeySequence& shortcut : action->shortcuts()) {  // each of its keys
        QString key = shortcut.toString(QKeySequence::PortableText);
        key.replace(QStringLiteral("Return"), QStringLiteral("Enter"));  // one key, two names
        const QString entry = key + QLatin1Char(' ') + action->text();
        if (!carried.contains(entry)) carried << entry;
      }
    }
    listed.sort();
    carried.sort();
    EXPECT_EQ(listed, carried) << headings[w];
  }
  view->close();
}

TEST(WindowPlacementTest, FitsAtTheWantedPlaceOrMovesTheLeast) {
  const QSize frame(544, 606);
  const QPoint wanted(654, 93);
  struct Case {
    QRect available;
    QPoint corner;
  };
  const Case cases[] = {
      {{0, 0, 1280, 1024}, {654, 93}},     // fits
      {{0, 0, 1198, 699}, {654, 93}},      // fits exactly
      {{0, 0, 1024, 768}, {480, 93}},      // too far right: moved left only
      {{0, 0, 1280, 600}, {654, 0}},       // too low: moved up only
      {{0, 0, 800, 600}, {256, 0}},        // both
      {{0, 120, 1280, 904}, {654, 120}},   // a panel at the top: moved down below it
      {{1280, 0, 1024, 768}, {1280, 93}},  // a second screen to the right: moved right
      {{0, 0, 500, 500}, {0, 0}},          // larger than the area: its top left corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlaceInside(c.available, frame, wanted), c.corner)
        << c.available.width() << "x" << c.available.height();
  }
}

TEST_F(KeyboardPlayTest, WindowOpensWithItsWholeFrameOnTheScreen) {
  const QRect available = form_->screen()->availableGeometry();
  EXPECT_TRUE(available.contains(form_->frameGeometry()))
      << form_->frameGeometry().x() << "," << form_->frameGeometry().y();
}

}  // namespace
