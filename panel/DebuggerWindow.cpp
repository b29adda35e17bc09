#include "panel/DebuggerWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/CpuState.h"
#include "host/BreakpointRunner.h"
#include "host/Profile.h"
#include "panel/AccessMapView.h"
#include "panel/AddressBox.h"
#include "panel/DebugRegisterView.h"
#include "panel/DisassemblyView.h"
#include "panel/DisplayMenu.h"
#include "panel/Form1.h"
#include "panel/MemoryView.h"
#include "panel/ProfileView.h"

namespace {

// Often enough to watch a running program, rarely enough to cost the machine nothing.
constexpr int kRefreshMilliseconds = 100;

QGroupBox* Group(const char* title, QWidget* parent) {
  return new QGroupBox(QString::fromLatin1(title), parent);
}

}  // namespace

TDebuggerWindow::TDebuggerWindow(TForm1* form) : QWidget(form, Qt::Window), form_(form) {
  setObjectName(QStringLiteral("DebuggerWindow"));
  setWindowTitle(QStringLiteral("Quorb debugger"));

  // Run control: each button triggers an action, and the actions carry the keys, so the
  // keys work wherever the focus is in this window.
  auto makeAction = [this](const char* text, const QKeySequence& key,
                           void (TDebuggerWindow::*handler)()) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setShortcut(key);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  actStep = makeAction("Step", QKeySequence(Qt::Key_F10), &TDebuggerWindow::StepClick);
  actStepOver = makeAction("Step over", QKeySequence(Qt::SHIFT | Qt::Key_F10),
                           &TDebuggerWindow::StepOverClick);
  actRunToCursor =
      makeAction("Run to cursor", QKeySequence(Qt::Key_F4), &TDebuggerWindow::RunToCursorClick);
  actBreakpoint =
      makeAction("Breakpoint", QKeySequence(Qt::Key_F9), &TDebuggerWindow::BreakpointClick);
  actRunWait = makeAction("Run", QKeySequence(Qt::Key_F5), &TDebuggerWindow::RunWaitClick);

  auto makeButton = [this](QAction* action, const char* key) {
    auto* button = new QPushButton(
        action->text() + QStringLiteral(" (") + QString::fromLatin1(key) + QLatin1Char(')'), this);
    button->setFocusPolicy(Qt::NoFocus);  // the keys stay with the list or the memory view
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
  };
  btnStep = makeButton(actStep, "F10");
  btnStepOver = makeButton(actStepOver, "Shift+F10");
  btnRunToCursor = makeButton(actRunToCursor, "F4");
  btnBreakpoint = makeButton(actBreakpoint, "F9");
  btnRunWait = makeButton(actRunWait, "F5");

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {btnRunWait, btnStep, btnStepOver, btnRunToCursor, btnBreakpoint})
    buttons->addWidget(button);
  buttons->addStretch(1);

  // The code.
  QGroupBox* code = Group("Code", this);
  disassembly = new TDisassemblyView(code);
  eGoTo = new QLineEdit(code);
  eGoTo->setPlaceholderText(QStringLiteral("address"));
  eGoTo->setFixedWidth(160);
  eGoTo->setToolTip(AddressBoxHint());
  connect(eGoTo, &QLineEdit::returnPressed, this, [this] {
    if (const auto address = ReadAddressBox(eGoTo)) disassembly->ShowFrom(*address);
  });
  auto* goTo = new QHBoxLayout;
  goTo->addWidget(new QLabel(QStringLiteral("Go to:"), code));
  goTo->addWidget(eGoTo);
  auto* pcButton = new QPushButton(QStringLiteral("PC"), code);
  connect(pcButton, &QPushButton::clicked, this, [this] { disassembly->FollowPc(); });
  goTo->addWidget(pcButton);
  goTo->addStretch(1);
  auto* codeLayout = new QVBoxLayout(code);
  codeLayout->addLayout(goTo);
  codeLayout->addWidget(disassembly, 1);

  QGroupBox* registerGroup = Group("Registers", this);
  registers = new TDebugRegisterView(registerGroup);
  auto* registerLayout = new QVBoxLayout(registerGroup);
  registerLayout->addWidget(registers);

  QGroupBox* mapGroup = Group("Access map", this);
  accessMap = new TAccessMapView(mapGroup);
  lAccessAddress = new QLabel(AccessMapHoverText(-1), mapGroup);
  accessMap->onHover = [this](int address) {
    lAccessAddress->setText(accessMap->HoverText(address));
  };
  cbHeatMap = new QCheckBox(QStringLiteral("Heat map: T-states by address"), mapGroup);
  cbHeatMap->setFocusPolicy(Qt::NoFocus);
  connect(cbHeatMap, &QCheckBox::toggled, this, [this](bool on) { accessMap->SetHeatMode(on); });
  auto* mapLayout = new QVBoxLayout(mapGroup);
  mapLayout->addWidget(accessMap);
  mapLayout->addWidget(cbHeatMap);
  mapLayout->addWidget(lAccessAddress);
  mapLayout->addStretch(1);

  QGroupBox* memoryGroup = Group("Memory", this);
  memoryView = new TMemoryView(memoryGroup);
  memoryView->model()->editable = [this] { return Paused(); };
  memoryView->model()->onEdited = [this] { disassembly->Refresh(); };
  auto* memoryLayout = new QVBoxLayout(memoryGroup);
  memoryLayout->addWidget(memoryView);

  QGroupBox* profileGroup = Group("Profile", this);
  profileView = new TProfileView(*form, profileGroup);
  profileView->onGoTo = [this](int address) { disassembly->ShowFrom(address); };
  auto* profileLayout = new QVBoxLayout(profileGroup);
  profileLayout->addWidget(profileView);

  auto* right = new QVBoxLayout;
  right->addWidget(registerGroup);
  right->addWidget(mapGroup, 1);
  auto* upper = new QHBoxLayout;
  upper->addWidget(code, 1);
  upper->addLayout(right);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addLayout(upper, 1);
  auto* lower = new QHBoxLayout;
  lower->addWidget(memoryGroup, 1);
  lower->addWidget(profileGroup, 1);
  layout->addLayout(lower, 1);
  resize(1100, 900);

  refreshTimer = new QTimer(this);
  refreshTimer->setInterval(kRefreshMilliseconds);
  connect(refreshTimer, &QTimer::timeout, this, &TDebuggerWindow::RefreshState);
  // Nothing is read yet: showing the window follows PC.
}

bool TDebuggerWindow::Paused() const {
  return !form_->RunTimer->isActive();
}

void TDebuggerWindow::StepClick() {
  form_->btnStepClick();
}

void TDebuggerWindow::StepOverClick() {
  if (!Paused()) form_->btnRunClick();  // pause first, as Step does, then step over from there
  const int after = StepOverAddress(CpuState.pc);
  if (after < 0) {
    form_->btnStepClick();
  } else {
    RunUntil(after);
  }
}

void TDebuggerWindow::RunToCursorClick() {
  const int address = disassembly->CursorAddress();
  if (address >= 0) RunUntil(address);
}

// The run stops before the instruction at the address (or at a breakpoint on the way); the
// instruction at PC runs first even when it is at that address or has a breakpoint.
void TDebuggerWindow::RunUntil(int address) {
  SetStopAddress(address);
  if (Paused()) form_->btnRunClick();
  RefreshState();
}

void TDebuggerWindow::BreakpointClick() {
  disassembly->ToggleBreakpointAtCursor();
}

void TDebuggerWindow::RunWaitClick() {
  form_->btnRunClick();
  RefreshState();
}

void TDebuggerWindow::RefreshState() {
  registers->Refresh();
  memoryView->Refresh();
  accessMap->Refresh();
  profileView->Refresh();
  if (ProfileRunning()) disassembly->RefreshHeat();
  const QString run = Paused() ? QStringLiteral("Run (F5)") : QStringLiteral("Wait (F5)");
  if (btnRunWait->text() != run) btnRunWait->setText(run);
}

void TDebuggerWindow::FollowPc() {
  RefreshState();
  disassembly->FollowPc();
}

void TDebuggerWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FollowPc();
  refreshTimer->start();
}

void TDebuggerWindow::hideEvent(QHideEvent* event) {
  refreshTimer->stop();
  QWidget::hideEvent(event);
}

void DebuggerFollowPc(bool raise) {
  SetStopAddress(-1);
  if (Form1 == nullptr || Form1->debuggerWindow == nullptr) return;
  TDebuggerWindow* debugger = Form1->debuggerWindow;
  if (debugger->isVisible()) {
    debugger->FollowPc();
  } else if (raise) {
    debugger->show();  // showing follows PC
  }
  if (raise) debugger->raise();
}

// ---- the main window's side: the menu entry and Ctrl+D ----------------------------------

void TForm1::AddDebuggerEntry() {
  actDebugger = AddDisplayMenuAction(*this, QStringLiteral("Debugger..."),
                                     QKeySequence(Qt::CTRL | Qt::Key_D));
  connect(actDebugger, &QAction::triggered, this, &TForm1::OpenDebugger);
}

void TForm1::OpenDebugger() {
  if (debuggerWindow == nullptr) {
    debuggerWindow = new TDebuggerWindow(this);
    // First placed left of the main window, as far as the screen allows, so that it hides as
    // little of the display as it can; after that it stays where the operator puts it.
    const QRect desk = screen()->availableGeometry();
    const QRect main = frameGeometry();
    const int x = std::max(desk.left(), main.left() - debuggerWindow->width() - 8);
    const int y = std::clamp(main.top(), desk.top(),
                             std::max(desk.top(), desk.bottom() - debuggerWindow->height()));
    debuggerWindow->move(x, y);
  }
  debuggerWindow->show();
  debuggerWindow->raise();
  debuggerWindow->activateWindow();
}
