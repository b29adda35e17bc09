// The operator's key buttons, the three joystick switches and the access-map dump.
//
// Left, Right and Fire act twice: a mouse press (any button, anywhere on the button) holds the
// switch latch and the release lets it go, straight in memory so no access map is marked;
// and the ordinary click (left button, or keyboard activation, which moves no latch) types a
// key. The latches follow the mouse events themselves because the button's own pressed and
// released signals also come from the keyboard and only from the left mouse button.
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

#include "machine/AccessMap.h"
#include "machine/FileIoError.h"
#include "machine/MemoryBus.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/HeldSwitches.h"
#include "panel/HostBoxes.h"

void TForm1::btnNClick() {
  keyQueue += 'N';
}
void TForm1::btnRClick() {
  keyQueue += 'R';
}

void TForm1::Button1MouseDown() {
  memory[kLeftLatch] = kLeftHeld;
}
void TForm1::Button1MouseUp() {
  memory[kLeftLatch] = kLatchIdle;
}
void TForm1::Button1Click() {
  keyQueue += 'L';
}

// Right types the same key as the 'R' button.
void TForm1::Button2MouseDown() {
  memory[kRightLatch] = kRightHeld;
}
void TForm1::Button2MouseUp() {
  memory[kRightLatch] = kLatchIdle;
}
void TForm1::Button2Click() {
  keyQueue += 'R';
}

void TForm1::Button3MouseDown() {
  memory[kFireLatch] = kFireHeld;
}
void TForm1::Button3MouseUp() {
  memory[kFireLatch] = kLatchIdle;
}
void TForm1::Button3Click() {
  keyQueue += ' ';
}

void TForm1::btnSaveDataClick() {
  const std::string fileName = BoxFileName(eDbgFileName);
  if (!MayWriteOutput(*this, fileName, "SaveData")) return;
  try {
    SaveAccessMap(fileName);
  } catch (const FileIoError& error) {
    ShowIoErrorBox(this, error);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // A quick second press arrives as a double click; it holds the switch all the same.
  const QEvent::Type type = event->type();
  const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
  const bool release = type == QEvent::MouseButtonRelease;
  if (press || release) {
    if (watched == Button1) press ? Button1MouseDown() : Button1MouseUp();
    if (watched == Button2) press ? Button2MouseDown() : Button2MouseUp();
    if (watched == Button3) press ? Button3MouseDown() : Button3MouseUp();
    // Kept so that a rewrite of the latches (a snapshot load) can put them back as held.
    const Switch which = watched == Button1   ? Switch::Left
                         : watched == Button2 ? Switch::Right
                                              : Switch::Fire;
    if (watched == Button1 || watched == Button2 || watched == Button3) {
      NoteSwitchHeld(which, SwitchHolder::Mouse, press);
    }
  }
  return QWidget::eventFilter(watched, event);  // the button goes on to handle its click
}
