/*
 * Gives the run controls, speed slider, flag boxes, SaveData and switch buttons their tooltips
 * from one table of widget and text. The form's controls must already exist, since their pointers
 * are read and used at once.
 */
#include "panel/ToolTips.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "panel/Form1.h"

void SetToolTips(TForm1& form) {
  // The slider's figures follow from 200000 minus its position, at 100 ticks a second: position
  // 1000 leaves 199,000 T-states, or 19.9 MHz, and position 170000 leaves 30,000, or 3 MHz.
  const struct {
    QWidget* widget;
    const char* text;
  } tips[] = {
      {form.btnRun, "Pause the machine, or run it again (F5)"},
      {form.btnStep,
       "Run exactly one instruction; pauses a running machine (F11; F10 steps over a CALL, RST "
       "or repeating block instruction, Shift+F11 steps out of the routine)"},
      {form.btnReset,
       "Load both images again, reset the processor and empty the key queue; running or "
       "paused stays as it was (Ctrl+R)"},
      {form.sbSpeed,
       "Emulation speed: each 10 ms tick runs 200000 minus this position in T-states. Top: "
       "199,000 a tick (19.9 MHz, fastest); start: 30,000 (3 MHz); bottom: one instruction a "
       "tick (slowest)"},
      {form.eRegF,
       "Flags of F, bit 7 to bit 0: S sign, Z zero, 5 bit 5, H half carry, 3 bit 3, V parity "
       "or overflow, N subtract, C carry; . for a clear bit"},
      {form.eRegF_P,
       "Flags of F' (the alternate F), bit 7 to bit 0: S sign, Z zero, 5 bit 5, H half carry, "
       "3 bit 3, V parity or overflow, N subtract, C carry; . for a clear bit"},
      {form.btnSaveData,
       "Write the access map to the Dbg file of the Config page: one line per 16 addresses, "
       "B read and written, R only read, W only written, . untouched since the last reset"},
      {form.Button3, "Fire: hold to hold the switch, a click types a space (keys: Space, Up)"},
      {form.Button1, "Left: hold to hold the switch, a click types L (key: Left arrow)"},
      {form.Button2, "Right: hold to hold the switch, a click types R (key: Right arrow)"},
  };
  // The texts are decoded as UTF-8, so the table may hold characters beyond ASCII.
  for (const auto& tip : tips) tip.widget->setToolTip(QString::fromUtf8(tip.text));
}
