/*
 * Shows the processor's registers as hex boxes and the bits of F and F' as buttons, and writes
 * edits back while editing is on. Each box and flag row remembers the value last seen; MarkStop
 * compares the registers with it, marks the differences and takes the new values as seen. An edit
 * clears its own mark, has SeeUnmarked take the rest as seen, and then calls onEdited. Refresh
 * only copies values into the widgets and leaves the marks alone, so it can run as often as wanted
 * between stops. Turning editing off drops typed text and marks.
 */
#include "panel/DebugRegisterView.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QToolTip>

#include "core/CpuState.h"

namespace {

// The boxes as the panel lays them out: two columns, the pairs and their alternates side by
// side, then the index registers, SP and PC, I and R, the flip-flops and the mode.
constexpr CpuRegister kBoxes[] = {
    CpuRegister::kAF, CpuRegister::kAltAF, CpuRegister::kBC,   CpuRegister::kAltBC,
    CpuRegister::kDE, CpuRegister::kAltDE, CpuRegister::kHL,   CpuRegister::kAltHL,
    CpuRegister::kIX, CpuRegister::kIY,    CpuRegister::kSP,   CpuRegister::kPC,
    CpuRegister::kI,  CpuRegister::kR,     CpuRegister::kIFF1, CpuRegister::kIFF2,
    CpuRegister::kIM,
};
// The width of a box is chosen by its place in kBoxes, so the sixteen-bit registers must stay
// together at the front.
constexpr int kWordBoxes = 12;  // the first twelve are sixteen bits wide

// Index 0 is bit 7, as in kFlagNames and Flags::buttons; the three must keep the same order.
constexpr char kFlagLetters[] = "SZ5H3VNC";

const char* const kFlagNames[8] = {
    "sign", "zero", "bit 5", "half carry", "bit 3", "parity or overflow", "subtract", "carry"};

const QString kMarkedStyle = QStringLiteral("color: #C00000; font-weight: bold;");

}  // namespace

TDebugRegisterView::TDebugRegisterView(QWidget* parent) : QWidget(parent) {
  const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setFont(fixed);
  const QFontMetrics metrics(fixed);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  int row = 0;
  for (int n = 0; n < static_cast<int>(std::size(kBoxes)); ++n) {
    const CpuRegister which = kBoxes[n];
    // Two boxes to a row, each taking a label column and a value column: n = 5 gives row 2, with
    // the label in column 2 and the box in column 3.
    row = n / 2;
    const int column = (n % 2) * 2;
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(RegisterName(which)));
    // Each box as wide as the register's hex digits.
    const int digits = n < kWordBoxes                                         ? 4
                       : which == CpuRegister::kI || which == CpuRegister::kR ? 2
                                                                              : 1;
    edit->setFixedWidth(metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) + 12);
    edit->setMaxLength(40);  // room for a name and an offset
    edit->installEventFilter(this);
    grid->addWidget(new QLabel(QString::fromLatin1(RegisterName(which)), this), row, column);
    grid->addWidget(edit, row, column + 1);
    // The value read now counts as seen, so the first stop marks only what changed since the panel
    // was made. The handlers below capture the index n and not a reference to the box, because
    // boxes_ may move its elements as it grows.
    boxes_.push_back({which, edit, RegisterValue(which), false, false});
    connect(edit, &QLineEdit::returnPressed, this, [this, n] { Apply(boxes_[n], true); });
    // textEdited comes only from typing, not from setText, so a refresh does not pass through
    // here. The first change to a refused text takes the red away.
    connect(edit, &QLineEdit::textEdited, this, [this, n] {
      boxes_[n].refused = false;
      Restyle(boxes_[n]);
    });
  }
  for (int f = 0; f < 2; ++f) {
    const bool alternate = f == 1;
    Flags& flags = flags_[f];
    flags.alternate = alternate;
    flags.seen = RegisterValue(alternate ? CpuRegister::kAltF : CpuRegister::kF);
    ++row;
    grid->addWidget(new QLabel(alternate ? QStringLiteral("F'") : QStringLiteral("F"), this), row,
                    0);
    auto* line = new QHBoxLayout;
    line->setSpacing(1);
    for (int n = 0; n < 8; ++n) {
      auto* button = new QToolButton(this);
      button->setText(QString(QLatin1Char(kFlagLetters[n])));
      button->setCheckable(true);
      // A click on a flag must not take the focus from a box: FocusOut would apply the text still
      // being typed there.
      button->setFocusPolicy(Qt::NoFocus);
      button->setAutoRaise(false);
      button->setFixedWidth(metrics.horizontalAdvance(QLatin1Char('W')) + 10);
      button->setToolTip(QStringLiteral("%1 %2 (bit %3): a click turns it over while paused")
                             .arg(alternate ? QStringLiteral("F'") : QStringLiteral("F"),
                                  QString::fromLatin1(kFlagNames[n]))
                             .arg(7 - n));
      const int bit = 7 - n;
      connect(button, &QToolButton::clicked, this, [this, alternate, bit] {
        if (editable_) {
          ToggleFlag(alternate, bit);
          // The bit's mark goes before SeeUnmarked runs, so that the value just set is taken as
          // seen and the next stop does not show it as a change.
          flags_[alternate ? 1 : 0].marked &= ~(1 << bit);
          SeeUnmarked();
          ShowMarks();
          if (onEdited) onEdited();
        }
        // A checkable button has already turned itself over when clicked arrives. Reading the
        // register again makes it show the real bit, also when nothing was edited.
        Refresh();
      });
      line->addWidget(button);
      flags.buttons[n] = button;
    }
    line->addStretch(1);
    grid->addLayout(line, row, 1, 1, 3);
  }
  // A set flag stands out, pressed and lit; a clear one is grey.
  setStyleSheet(QStringLiteral(
      "QToolButton { border: 1px solid #A0A0A0; border-radius: 2px; padding: 1px 2px; "
      "color: #A0A0A0; background: white; }"
      "QToolButton:checked { background: #FFE08A; color: black; font-weight: bold; }"));
  grid->setRowStretch(row + 1, 1);
  grid->setColumnStretch(4, 1);
  SetEditable(false);
  Refresh();
}

void TDebugRegisterView::SetEditable(bool editable) {
  editable_ = editable;
  for (Box& box : boxes_) box.edit->setReadOnly(!editable);
  for (Flags& flags : flags_) {
    for (QToolButton* button : flags.buttons)
      button->setAttribute(Qt::WA_TransparentForMouseEvents, !editable);
  }
  if (!editable) {
    // A value half typed when the machine starts is dropped: it would be stale.
    for (Box& box : boxes_) {
      // Without this, Refresh would go on skipping a focused box and leave the dropped text in it.
      box.edit->setModified(false);
      box.refused = false;
      box.marked = false;
    }
    for (Flags& flags : flags_) flags.marked = 0;
    ShowMarks();
  }
}

void TDebugRegisterView::Refresh() {
  for (Box& box : boxes_) {
    if (box.edit->hasFocus() && box.edit->isModified()) continue;  // being typed into
    const QString text = QString::fromStdString(RegisterValueText(box.which));
    if (box.edit->text() != text) box.edit->setText(text);
    box.edit->setModified(false);
    if (box.refused) PutBack(box);
  }
  for (Flags& flags : flags_) {
    const int f = RegisterValue(flags.alternate ? CpuRegister::kAltF : CpuRegister::kF);
    for (int n = 0; n < 8; ++n) {
      const bool set = (f & (0x80 >> n)) != 0;
      if (flags.buttons[n]->isChecked() != set) flags.buttons[n]->setChecked(set);
    }
  }
}

void TDebugRegisterView::MarkStop() {
  for (Box& box : boxes_) {
    const int now = RegisterValue(box.which);
    // The comparison is with the previous stop and not the previous refresh: a register that
    // changed and came back to its old value in between is not marked.
    box.marked = now != box.seen;
    box.seen = now;
  }
  for (Flags& flags : flags_) {
    const int now = RegisterValue(flags.alternate ? CpuRegister::kAltF : CpuRegister::kF);
    // The exclusive or leaves just the bits that differ: F going from 0x44 to 0x45 gives 0x01,
    // which marks the carry alone.
    flags.marked = now ^ flags.seen;
    flags.seen = now;
  }
  ShowMarks();
  Refresh();
}

// An edit can change more than the item edited: a new AF also changes the flags of F, and a flag
// turned over changes AF. What carries no mark takes its present value as seen; what is still
// marked keeps its earlier seen value.
void TDebugRegisterView::SeeUnmarked() {
  for (Box& box : boxes_) {
    if (!box.marked) box.seen = RegisterValue(box.which);
  }
  for (Flags& flags : flags_) {
    const int now = RegisterValue(flags.alternate ? CpuRegister::kAltF : CpuRegister::kF);
    // Marked bits come from the old seen value, the others from the register. With seen 0x41,
    // marked 0x01 and now 0x80, the result is 0x81.
    flags.seen = (flags.seen & flags.marked) | (now & ~flags.marked);
  }
}

void TDebugRegisterView::Restyle(Box& box) {
  QString style;
  // Refused text takes precedence over the mark of a stop; once refused is cleared, the mark shows
  // again if it is still set.
  if (box.refused) {
    style = QStringLiteral("QLineEdit { color: red; }");
  } else if (box.marked) {
    style = QStringLiteral("QLineEdit { %1 }").arg(kMarkedStyle);
  }
  // Setting a style sheet makes Qt work the widget's style out again even if the text is the same,
  // so it is set only on a change.
  if (box.edit->styleSheet() != style) box.edit->setStyleSheet(style);
  if (!box.refused && !box.edit->toolTip().isEmpty()) box.edit->setToolTip(QString());
}

void TDebugRegisterView::ShowMarks() {
  for (Box& box : boxes_) Restyle(box);
  for (Flags& flags : flags_) {
    for (int n = 0; n < 8; ++n) {
      const bool marked = (flags.marked & (0x80 >> n)) != 0;
      const QString style =
          marked ? QStringLiteral("QToolButton { %1 }").arg(kMarkedStyle) : QString();
      if (flags.buttons[n]->styleSheet() != style) flags.buttons[n]->setStyleSheet(style);
    }
  }
}

void TDebugRegisterView::PutBack(Box& box) {
  box.edit->setText(QString::fromStdString(RegisterValueText(box.which)));
  box.edit->setModified(false);
  box.refused = false;
  Restyle(box);
}

void TDebugRegisterView::Apply(Box& box, bool report) {
  // Only typing sets the modified flag, so moving the focus through the boxes writes nothing to
  // the registers.
  if (!editable_ || !box.edit->isModified()) return;
  const std::string error = EditRegister(box.which, box.edit->text().toStdString());
  if (!error.empty()) {
    if (!report) {
      PutBack(box);
      return;
    }
    const QString reason = QString::fromStdString(error);
    box.refused = true;
    Restyle(box);
    box.edit->setToolTip(reason);
    QToolTip::showText(box.edit->mapToGlobal(QPoint(0, box.edit->height())), reason, box.edit);
    return;
  }
  box.marked = false;
  box.seen = RegisterValue(box.which);
  SeeUnmarked();
  // This must come before Refresh, which skips a focused box that is still modified; the box then
  // shows the value in the panel's own format instead of the text as typed.
  box.edit->setModified(false);
  Refresh();
  ShowMarks();
  if (onEdited) onEdited();
}

// Leaving a box applies its text without a report, and the event still goes on to the box, which
// needs it to end its own editing.
bool TDebugRegisterView::eventFilter(QObject* watched, QEvent* event) {
  for (Box& box : boxes_) {
    if (box.edit != watched) continue;
    if (event->type() == QEvent::FocusOut) {
      Apply(box, false);
    } else if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
               static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && box.edit->isModified()) {
      // Esc in a box being typed into puts the value back (taken before the window's
      // shortcut would close the window); otherwise it goes to the window.
      if (event->type() == QEvent::ShortcutOverride) {
        // Accepting the override tells Qt that the box wants the key, so Esc arrives next as a
        // plain KeyPress, and that one puts the value back.
        event->accept();
      } else {
        PutBack(box);
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

QLineEdit* TDebugRegisterView::ValueBox(const QString& name) const {
  for (const Box& box : boxes_)
    if (box.edit->objectName() == name) return box.edit;
  return nullptr;
}

QToolButton* TDebugRegisterView::FlagButton(bool alternate, int bit) const {
  // Buttons are stored from bit 7 downwards, so bit 0 is at index 7. The mask keeps the index
  // within the array for whatever bit is given.
  return flags_[alternate ? 1 : 0].buttons[7 - (bit & 7)];
}

bool TDebugRegisterView::Marked(const QString& name) const {
  for (const Box& box : boxes_)
    if (box.edit->objectName() == name) return box.marked;
  return false;
}

bool TDebugRegisterView::FlagMarked(bool alternate, int bit) const {
  return (flags_[alternate ? 1 : 0].marked & (1 << (bit & 7))) != 0;
}
