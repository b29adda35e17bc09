#include "panel/DebuggerWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "host/debug/CallStack.h"
#include "host/debug/DebugPoints.h"
#include "host/examine/RegisterEdit.h"
#include "host/examine/RunCounts.h"
#include "host/profile/Profile.h"
#include "panel/AccessMapView.h"
#include "panel/AddressBox.h"
#include "panel/CallStackView.h"
#include "panel/CountText.h"
#include "panel/DebugLog.h"
#include "panel/DebugRegisterView.h"
#include "panel/DebuggerHistory.h"
#include "panel/DebuggerTools.h"
#include "panel/DisassemblyView.h"
#include "panel/DisplayMenu.h"
#include "panel/Form1.h"
#include "panel/KeptPerProgram.h"
#include "panel/MemoryView.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/PointListView.h"
#include "panel/ProfileView.h"
#include "panel/RunCommands.h"
#include "panel/ScreenPane.h"
#include "panel/SourceView.h"
#include "panel/SymbolWatcher.h"
#include "panel/WindowPlacement.h"

namespace {

// The width the pages take beside the right column in the default arrangement: memory's
// sixteen columns with their characters, and every page's tab. Narrower, they go across the
// whole window below the column.
constexpr int kPagesWidth = 620;
// The share of the window's height the pages take in the default arrangement.
constexpr double kPagesShare = 0.45;
// The least height of a window whose pages go across it.
constexpr int kAcrossHeight = 800;
// The widest the right column is made for the Screen pane's picture.
constexpr int kScreenPaneWidth = 360;
// The least height the call stack is given below the picture.
constexpr int kLeastStackHeight = 90;

// RestoreLayout and SaveLayout both open their settings here, so they reach the same store.
QSettings Settings() {
  return QSettings(QStringLiteral("Quorb"), QStringLiteral("quorb"));
}

QGroupBox* Group(const char* title, QWidget* parent) {
  return new QGroupBox(QString::fromLatin1(title), parent);
}

}  // namespace

TDebuggerWindow::TDebuggerWindow(TForm1* form) : QMainWindow(form, Qt::Window), form_(form) {
  setObjectName(QStringLiteral("DebuggerWindow"));
  setWindowTitle(QStringLiteral("Quorb debugger"));
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks |
                 QMainWindow::AllowTabbedDocks);
  MakeRunCommands();
  MakeRunBar();
  addToolBar(Qt::TopToolBarArea, runBar);
  viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
  paneEntriesEnd_ = viewMenu->addSeparator();
  actDefaultArrangement = viewMenu->addAction(QStringLiteral("Default arrangement"));
  connect(actDefaultArrangement, &QAction::triggered, this, &TDebuggerWindow::DefaultArrangement);
  viewMenu->addSeparator();
  actForgetProgram = viewMenu->addAction(QStringLiteral("Forget this program's points and panes"));
  actForgetProgram->setToolTip(
      QStringLiteral("Remove the breakpoints, watchpoints and logpoints, the watch list and the "
                     "pane arrangement kept for the images loaded now"));
  connect(actForgetProgram, &QAction::triggered, this, [this] {
    ForgetProgram();
    RefreshState();
    disassembly->Refresh();
  });
  // The arrangement is kept with the program's points.
  KeepPerProgram(QStringLiteral("arrangement"),
                 {[this] { return QVariant(saveState()); },
                  [this](const QVariant& kept) { restoreState(kept.toByteArray()); },
                  [this] { DefaultArrangement(); }});
  setCentralWidget(MakeCentre(MakeCodePane()));
  AddPane(MakeRegisterPane(), QStringLiteral("Registers"), Qt::RightDockWidgetArea);
  screenPane = new TScreenPane(*form);
  AddPane(screenPane, QStringLiteral("Screen"), Qt::RightDockWidgetArea);
  AddPane(MakeCallStackPane(), QStringLiteral("Call stack"), Qt::RightDockWidgetArea);
  AddPane(MakeMemoryPage(), QStringLiteral("Memory"), Qt::BottomDockWidgetArea);
  AddPane(MakeAccessMapPage(), QStringLiteral("Access map"), Qt::BottomDockWidgetArea);
  AddPane(MakePointsPage(), QStringLiteral("Breakpoints"), Qt::BottomDockWidgetArea);
  AddPane(MakeLogPage(), QStringLiteral("Log"), Qt::BottomDockWidgetArea);
  AddPane(MakeProfilePage(), QStringLiteral("Profile"), Qt::BottomDockWidgetArea);
  sourceView = MakeDebuggerSourceView(*form_, disassembly, this);
  // Tabbed with the pages below the code, it may be as low as they are: its lines scroll.
  sourceView->setMinimumHeight(fontMetrics().height() * 4);
  AddPane(sourceView, QStringLiteral("Source"), Qt::BottomDockWidgetArea);
  AddDebuggerTools(*this, *form);
  resize(kPreferredSize);
  RestoreLayout();

  refreshTimer = new QTimer(this);
  refreshTimer->setInterval(kRefreshMilliseconds);
  connect(refreshTimer, &QTimer::timeout, this, [this] { RefreshState(true); });
  AddHistoryCommands(*this, *form, runBar);
  // Nothing is read yet: showing the window follows PC.
}

QDockWidget* TDebuggerWindow::AddPane(QWidget* content, const QString& title,
                                      Qt::DockWidgetArea area) {
  auto* dock = new QDockWidget(title, this);
  // The name the saved arrangement knows it by.
  dock->setObjectName(QStringLiteral("pane ") + title);
  dock->setWidget(content);
  dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                    QDockWidget::DockWidgetFloatable);
  QDockWidget* tabbedWith = nullptr;
  if (area == Qt::BottomDockWidgetArea) {
    for (const Pane& pane : panes_) {
      if (pane.area == area) {
        tabbedWith = pane.dock;
        break;
      }
    }
  }
  addDockWidget(area, dock, area == Qt::BottomDockWidgetArea ? Qt::Horizontal : Qt::Vertical);
  if (tabbedWith != nullptr) tabifyDockWidget(tabbedWith, dock);
  panes_.push_back({dock, area});
  viewMenu->insertAction(paneEntriesEnd_, dock->toggleViewAction());
  return dock;
}

QDockWidget* TDebuggerWindow::PaneOf(const QWidget* inside) const {
  for (const QWidget* widget = inside; widget != nullptr; widget = widget->parentWidget()) {
    for (const Pane& pane : panes_) {
      if (pane.dock == widget) return pane.dock;
    }
  }
  return nullptr;
}

void TDebuggerWindow::ShowPane(const QWidget* inside) {
  QDockWidget* dock = PaneOf(inside);
  if (dock == nullptr) return;
  dock->show();
  dock->raise();
}

// The registers whole; with the pages below the code, wider, up to a picture of
// kScreenPaneWidth, so a window over the main window shows the game large enough to play:
// as far as the pages keep their width, or where they cannot have it anyway, to 3/8 of the
// window.
int TDebuggerWindow::RightColumnWidth() const {
  const int registers = RegistersWidth();
  if (corner(Qt::BottomRightCorner) == Qt::BottomDockWidgetArea) return registers;
  const int room =
      width() - registers >= kPagesWidth ? width() - kPagesWidth - 40 : width() * 3 / 8;
  return std::max(registers, std::min(kScreenPaneWidth, room));
}

int TDebuggerWindow::RegistersWidth() const {
  return panes_.front().dock->widget()->minimumWidth() + 8;
}

// A dock's size counts its title bar.
int TDebuggerWindow::RegistersHeight() const {
  const auto* scroll = static_cast<const QScrollArea*>(panes_.front().dock->widget());
  return scroll->widget()->sizeHint().height() + fontMetrics().height() + 8;
}

// A pane behind another's tab is shown, but moved out of its window's sight.
bool TDebuggerWindow::Seen(const QWidget* widget) {
  return widget->isVisible() && !widget->visibleRegion().isEmpty();
}

void TDebuggerWindow::DefaultArrangement() {
  std::vector<QDockWidget*> right;
  std::vector<QDockWidget*> bottom;
  for (const Pane& pane : panes_) {
    pane.dock->setFloating(false);
    removeDockWidget(pane.dock);
  }
  // The column on the right is as wide as the registers need; the pages go beside it where
  // the window has room for them there, else across the window below it.
  // Across only where the window is high enough for the registers above them too.
  const bool pagesAcross = width() - RegistersWidth() < kPagesWidth && height() >= kAcrossHeight;
  setCorner(Qt::BottomRightCorner,
            pagesAcross ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::North);
  // Below the registers, the picture over the call stack where the column is high enough for
  // both, else the two as tabs: the call stack in front beside the main window, the picture
  // over it.
  const int column = RightColumnWidth();
  const int title = fontMetrics().height() + 8;
  const int below =
      height() - runBar->sizeHint().height() - menuBar()->sizeHint().height() - RegistersHeight();
  const bool tabbed = pagesAcross || below < column / 2 + 2 * title + kLeastStackHeight;
  for (const Pane& pane : panes_) {
    std::vector<QDockWidget*>& docks = pane.area == Qt::BottomDockWidgetArea ? bottom : right;
    addDockWidget(pane.area, pane.dock,
                  pane.area == Qt::BottomDockWidgetArea ? Qt::Horizontal : Qt::Vertical);
    // The pages share one place.
    if (pane.area == Qt::BottomDockWidgetArea && !docks.empty())
      tabifyDockWidget(docks.front(), pane.dock);
    if (pane.area == Qt::RightDockWidgetArea && tabbed && docks.size() > 1)
      tabifyDockWidget(docks[1], pane.dock);
    docks.push_back(pane.dock);
    pane.dock->show();
  }
  if (!bottom.empty()) bottom.front()->raise();
  if (tabbed && right.size() > 1) (pagesAcross ? right.back() : right[1])->raise();
  if (tabbed) right.resize(std::min<std::size_t>(right.size(), 2));
  // The sizes once the docks are laid out.
  SizeDefaultArrangement(right, bottom);
  QTimer::singleShot(0, this, [this, right, bottom] { SizeDefaultArrangement(right, bottom); });
}

// The registers whole, the picture as wide as the column, the call stack the rest; the pages
// a share of the height.
void TDebuggerWindow::SizeDefaultArrangement(const std::vector<QDockWidget*>& right,
                                             const std::vector<QDockWidget*>& bottom) {
  const int column = RightColumnWidth();
  resizeDocks({panes_.front().dock}, {column}, Qt::Horizontal);
  const int title = fontMetrics().height() + 8;
  const int whole = RegistersHeight();
  int total = 0;
  for (const QDockWidget* dock : right) total += dock->height();
  QList<QDockWidget*> heights;
  QList<int> sizes;
  for (std::size_t n = 0; n < right.size(); ++n) {
    heights.append(right[n]);
    // The picture gives way to the registers and the call stack's least.
    const int rest = n + 1 < right.size() ? right.back()->minimumSizeHint().height() : 0;
    const int share = n == 0 ? whole : n == 1 ? std::min(column / 2 + title, total - rest) : total;
    sizes.append(std::max(1, std::min(share, total)));
    total -= sizes.back();
  }
  resizeDocks(heights, sizes, Qt::Vertical);
  if (!bottom.empty())
    resizeDocks({bottom.front()}, {static_cast<int>(height() * kPagesShare)}, Qt::Vertical);
}

// Run control: each button triggers an action, and the actions carry the keys, so the keys
// work wherever the focus is in this window.
void TDebuggerWindow::MakeRunCommands() {
  auto makeAction = [this](const char* text, const QList<QKeySequence>& keys,
                           void (TDebuggerWindow::*handler)()) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setShortcuts(keys);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
  };
  actRunWait = makeAction("Run / Wait", {QKeySequence(Qt::Key_F5)}, &TDebuggerWindow::RunWaitClick);
  actStep = makeAction("Step into", {QKeySequence(Qt::Key_F11)}, &TDebuggerWindow::StepClick);
  actStepOver =
      makeAction("Step over", {QKeySequence(Qt::Key_F10)}, &TDebuggerWindow::StepOverClick);
  actStepOut = makeAction("Step out", {QKeySequence(Qt::SHIFT | Qt::Key_F11)},
                          &TDebuggerWindow::StepOutClick);
  actRunToCursor =
      makeAction("Run to cursor", {QKeySequence(Qt::CTRL | Qt::Key_F10), QKeySequence(Qt::Key_F4)},
                 &TDebuggerWindow::RunToCursorClick);
  actBreakpoint = makeAction("Toggle breakpoint", {QKeySequence(Qt::Key_F9)},
                             &TDebuggerWindow::BreakpointClick);
  actSetPc = makeAction("Set PC here", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F10)},
                        &TDebuggerWindow::SetPcClick);
  // Esc in a box being typed into, or in an open editor of memory, goes to the box first.
  actClose = new QAction(QStringLiteral("Close"), this);
  actClose->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)});
  addAction(actClose);
  connect(actClose, &QAction::triggered, this, &QWidget::close);
}

// Each button's tip says what it does and names its keys.
void TDebuggerWindow::MakeRunBar() {
  runBar = new QToolBar(this);
  runBar->setObjectName(QStringLiteral("runBar"));
  runBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  runBar->setFloatable(false);
  runBar->setMovable(false);
  auto makeButton = [this](QAction* action, const char* tip) {
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
      keys.append(key.toString(QKeySequence::NativeText));
    action->setToolTip(QString::fromLatin1(tip) + QStringLiteral(" (") +
                       keys.join(QStringLiteral(" or ")) + QLatin1Char(')'));
    runBar->addAction(action);
    auto* button = static_cast<QToolButton*>(runBar->widgetForAction(action));
    button->setAutoRaise(false);
    button->setFocusPolicy(Qt::NoFocus);  // the keys stay with the list or the memory view
    return button;
  };
  btnRunWait = makeButton(actRunWait, "Run the machine, or pause it");
  btnStep = makeButton(actStep,
                       "Run exactly one instruction, into a routine it calls; pauses a running "
                       "machine");
  btnStepOver = makeButton(actStepOver,
                           "Run one instruction; a CALL, RST or repeating block instruction runs "
                           "until the instruction after it");
  btnStepOut =
      makeButton(actStepOut, "Run until the routine PC is in returns, and stop after its return");
  btnRunToCursor =
      makeButton(actRunToCursor, "Run until the instruction of the selected line of the listing");
  btnBreakpoint =
      makeButton(actBreakpoint, "Set or clear the breakpoint of the selected line of the listing");
  actBreakpoint->setIconText(QStringLiteral("Breakpoint"));
  actRunWait->setIconText(QStringLiteral("Run"));
}

// The listing under its go-to box; its context menu holds the cursor line's commands.
QWidget* TDebuggerWindow::MakeCodePane() {
  QGroupBox* code = Group("Code", this);
  disassembly = new TDisassemblyView(code);
  disassembly->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(disassembly, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QListWidgetItem* line = disassembly->itemAt(at);
    if (TDisassemblyView::AddressOf(line) < 0) return;
    disassembly->setCurrentItem(line);
    actSetPc->setEnabled(Paused());
    QMenu menu(this);
    menu.addActions({actSetPc, actRunToCursor, actBreakpoint});
    AddListingLabelActions(*this, menu, TDisassemblyView::AddressOf(line));
    menu.exec(disassembly->viewport()->mapToGlobal(at));
    actSetPc->setEnabled(true);
  });
  eGoTo = new TAddressBox(code);
  eGoTo->setMinimumWidth(90);
  eGoTo->setMaximumWidth(160);
  connect(eGoTo, &QLineEdit::returnPressed, this, [this] {
    if (const auto address = ReadAddressBox(eGoTo)) disassembly->ShowFrom(*address);
  });
  auto* goToLabel = new QLabel(QStringLiteral("&Go to:"), code);
  goToLabel->setBuddy(eGoTo);
  auto* goToKey = new QAction(QStringLiteral("Go to"), this);
  goToKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(goToKey, &QAction::triggered, this, [this] { eGoTo->setFocus(Qt::ShortcutFocusReason); });
  addAction(goToKey);
  auto* goTo = new QHBoxLayout;
  goTo->addWidget(goToLabel);
  goTo->addWidget(eGoTo);
  auto* pcButton = new QPushButton(QStringLiteral("PC"), code);
  pcButton->setToolTip(QStringLiteral("Show the lines round PC, and follow it"));
  connect(pcButton, &QPushButton::clicked, this, [this] { disassembly->FollowPc(); });
  goTo->addWidget(pcButton);
  goTo->addStretch(0);
  auto* codeLayout = new QVBoxLayout(code);
  codeLayout->setContentsMargins(4, 4, 4, 4);
  codeLayout->addLayout(goTo);
  codeLayout->addWidget(disassembly, 1);
  return code;
}

// The registers over the counts of T-states and ticks.
QWidget* TDebuggerWindow::MakeRegisterPane() {
  auto* registerGroup = new QWidget;
  registers = new TDebugRegisterView(registerGroup);
  registers->onEdited = [this] {
    form_->ShowRegisters();
    RefreshState();
  };
  lTStates = new QLabel(registerGroup);
  lTicks = new QLabel(registerGroup);
  lTStates->setToolTip(
      QStringLiteral("T-states the instructions took since the counts were cleared"));
  lTicks->setToolTip(QStringLiteral("Run-timer ticks since the counts were cleared"));
  btnClearCounts = new QPushButton(QStringLiteral("Clear"), registerGroup);
  btnClearCounts->setFocusPolicy(Qt::NoFocus);
  btnClearCounts->setToolTip(QStringLiteral("Set the T-state and tick counts to 0"));
  connect(btnClearCounts, &QPushButton::clicked, this, [this] {
    ClearRunCounts();
    RefreshCounts();
  });
  auto* counts = new QGridLayout;
  counts->addWidget(new QLabel(QStringLiteral("T-states:"), registerGroup), 0, 0);
  counts->addWidget(lTStates, 0, 1);
  counts->addWidget(new QLabel(QStringLiteral("Ticks:"), registerGroup), 1, 0);
  counts->addWidget(lTicks, 1, 1);
  counts->addWidget(btnClearCounts, 0, 2, 2, 1);
  counts->setColumnStretch(1, 1);
  auto* registerLayout = new QVBoxLayout(registerGroup);
  registerLayout->setContentsMargins(4, 4, 4, 4);
  registerLayout->addWidget(registers);
  registerLayout->addLayout(counts);
  registerLayout->addStretch(1);
  // On a low window the registers scroll.
  auto* registerScroll = new QScrollArea;
  registerScroll->setWidget(registerGroup);
  registerScroll->setWidgetResizable(true);
  registerScroll->setFrameShape(QFrame::NoFrame);
  registerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  registerScroll->setMinimumWidth(registerGroup->sizeHint().width() +
                                  registerScroll->verticalScrollBar()->sizeHint().width());
  return registerScroll;
}

QWidget* TDebuggerWindow::MakeMemoryPage() {
  memoryView = new TMemoryView;
  memoryView->model()->editable = [this] { return Paused(); };
  memoryView->model()->onEdited = [this] { disassembly->Refresh(); };
  return memoryView;
}

// The access picture (or the heat map) under the address the pointer is over.
QWidget* TDebuggerWindow::MakeAccessMapPage() {
  auto* mapPage = new QWidget;
  accessMap = new TAccessMapView(mapPage);
  lAccessAddress = new QLabel(AccessMapHoverText(-1), mapPage);
  accessMap->onHover = [this](int address) {
    lAccessAddress->setText(accessMap->HoverText(address));
  };
  cbHeatMap = new QCheckBox(QStringLiteral("Heat map: T-states by address"), mapPage);
  cbHeatMap->setFocusPolicy(Qt::NoFocus);
  cbHeatMap->setToolTip(
      QStringLiteral("Each address as bright as the T-states the profile counted there"));
  connect(cbHeatMap, &QCheckBox::toggled, this, [this](bool on) {
    accessMap->SetHeatMode(on);
    lAccessAddress->setText(accessMap->HoverText(-1));
  });
  auto* mapLayout = new QVBoxLayout(mapPage);
  mapLayout->addWidget(cbHeatMap);
  mapLayout->addWidget(lAccessAddress);
  mapLayout->addWidget(accessMap);
  mapLayout->addStretch(1);
  auto* mapScroll = new QScrollArea;
  mapScroll->setWidget(mapPage);
  mapScroll->setFrameShape(QFrame::NoFrame);
  return mapScroll;
}

// A breakpoint's line shows in the listing, a watchpoint's address in memory.
QWidget* TDebuggerWindow::MakePointsPage() {
  pointList = new TPointListView;
  pointList->onChanged = [this] { disassembly->Refresh(); };
  pointList->onGoTo = [this](int address, bool watch) {
    if (watch) {
      ShowPane(memoryView);
      memoryView->ShowAddress(address);
    } else {
      disassembly->ShowAround(address);
    }
  };
  return pointList;
}

QWidget* TDebuggerWindow::MakeLogPage() {
  auto* logPage = new QWidget;
  logView = new TDebugLogView(logPage);
  auto* clearLog = new QPushButton(QStringLiteral("Clear"), logPage);
  clearLog->setFocusPolicy(Qt::NoFocus);
  clearLog->setToolTip(QStringLiteral("Empty the log"));
  connect(clearLog, &QPushButton::clicked, this, [this] {
    ClearDebugLog();
    logView->Refresh();
  });
  auto* logLayout = new QVBoxLayout(logPage);
  logLayout->setContentsMargins(0, 0, 0, 0);
  logLayout->addWidget(logView, 1);
  auto* logButtons = new QHBoxLayout;
  logButtons->addStretch(1);
  logButtons->addWidget(clearLog);
  logLayout->addLayout(logButtons);
  return logPage;
}

QWidget* TDebuggerWindow::MakeProfilePage() {
  profileView = new TProfileView(*form_);
  profileView->onGoTo = [this](int address) { disassembly->ShowAround(address); };
  return profileView;
}

QWidget* TDebuggerWindow::MakeCallStackPane() {
  auto* stackGroup = new QWidget;
  callStack = new TCallStackView(stackGroup);
  callStack->onGoTo = [this](int address) { disassembly->ShowAround(address); };
  callStack->setToolTip(
      QStringLiteral("Where the machine is, then each call still open that led there; a double "
                     "click shows the line in the listing"));
  auto* stackLayout = new QVBoxLayout(stackGroup);
  stackLayout->setContentsMargins(4, 4, 4, 4);
  stackLayout->addWidget(callStack);
  return stackGroup;
}

// The stop line over the code.
QWidget* TDebuggerWindow::MakeCentre(QWidget* code) {
  auto* centre = new QWidget;
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(4, 0, 4, 0);
  lStop = new QLabel(centre);
  lStop->setWordWrap(true);
  lStop->setTextInteractionFlags(Qt::TextSelectableByMouse);
  lStop->setStyleSheet(QStringLiteral("QLabel { color: #C00000; }"));
  lStop->hide();
  layout->addWidget(lStop);
  layout->addWidget(code, 1);
  return centre;
}

TDebuggerWindow::~TDebuggerWindow() {
  StopKeeping(QStringLiteral("arrangement"));
  if (isVisible()) SaveLayout();
}

bool TDebuggerWindow::Paused() const {
  return !form_->RunTimer->isActive();
}

void TDebuggerWindow::StepClick() {
  form_->btnStepClick();
}

void TDebuggerWindow::StepOverClick() {
  StepOver(*form_);
  // Refreshed at once, so that the caption and the panes show the result, or the run just begun,
  // without waiting for the timer.
  RefreshState();
}

void TDebuggerWindow::StepOutClick() {
  StepOut(*form_);
  RefreshState();
}

void TDebuggerWindow::RunToCursorClick() {
  const int address = disassembly->CursorAddress();
  // -1 means that the listing has no cursor line, as when a refill dropped its address; address 0
  // is valid, hence the test for less than 0.
  if (address < 0) return;
  RunUntil(*form_, address);
  RefreshState();
}

void TDebuggerWindow::BreakpointClick() {
  disassembly->ToggleBreakpointAtCursor();
}

void TDebuggerWindow::RunWaitClick() {
  form_->btnRunClick();
  RefreshState();
}

// Moving PC is a jump the machine did not make: the registers take it as seen, the listing
// marks the new line and the cursor stays on it.
void TDebuggerWindow::SetPcClick() {
  const int address = disassembly->CursorAddress();
  // The key reaches this while the machine runs, since the action is disabled only during the
  // context menu, so the pause is tested here again.
  if (address < 0 || !Paused()) return;
  SetRegister(CpuRegister::kPC, address);
  registers->onEdited();
}

void TDebuggerWindow::RefreshCounts() {
  const QString tStates = CountText(runCounts.tStates);
  const QString ticks = CountText(runCounts.ticks);
  if (lTStates->text() != tStates) lTStates->setText(tStates);
  if (lTicks->text() != ticks) lTicks->setText(ticks);
}

void TDebuggerWindow::RefreshState(bool fromTimer) {
  const bool paused = Paused();
  // What stopped the last run is said only until the machine runs again.
  if (!paused) ShowStop({});
  if (paused != wasPaused_) {
    registers->SetEditable(paused);
    wasPaused_ = paused;
  }
  registers->Refresh();
  // Memory costs the most to paint by far: only while its page is shown, and from the timer
  // at every other refresh. The picture is drawn again when its page is shown.
  if (!fromTimer || ++refreshCount_ % 2 == 0) {
    if (Seen(memoryView)) memoryView->Refresh();
    if (Seen(accessMap)) accessMap->Refresh();
  }
  // The profile's table, like memory, only while its page is shown; the listing's tints
  // while the profile counts.
  if (Seen(profileView)) profileView->Refresh();
  if (Seen(sourceView)) sourceView->Refresh();
  if (ProfileRunning() && (!fromTimer || refreshCount_ % 2 == 0)) disassembly->RefreshHeat();
  logView->Refresh();
  pointList->Refresh();
  callStack->Refresh();
  RefreshCounts();
  // Running, the listing follows the machine; paused, it only moves when something else
  // moved PC (a remote debugger, say).
  if (!paused || disassembly->PcShown() != CpuState.pc) disassembly->Track();
  const QString run = paused ? QStringLiteral("Run") : QStringLiteral("Wait");
  if (actRunWait->iconText() != run) actRunWait->setIconText(run);
  RefreshDebuggerTools(*this, DebuggerToolsRefresh::kRunning);
}

void TDebuggerWindow::ShowStop(const QString& why) {
  if (lStop->text() != why) lStop->setText(why);
  // An empty reason both clears and hides the line, so a later rest of the machine without a
  // point's stop does not leave the old reason standing.
  lStop->setVisible(!why.isEmpty());
}

void TDebuggerWindow::FollowPc() {
  RefreshState();
  disassembly->FollowPc();
  if (Paused()) registers->MarkStop();
  RefreshDebuggerTools(*this, DebuggerToolsRefresh::kStop);
}

void TDebuggerWindow::showEvent(QShowEvent* event) {
  // The arrangement once the window has its size, which the default one fits.
  if (!placed_) {
    PlaceBesideMainWindow();
    if (!RestoreArrangement()) DefaultArrangement();
    placed_ = true;
  }
  QMainWindow::showEvent(event);
  wasPaused_ = !Paused();  // so that the first refresh sets the boxes' state
  // The call stack is kept while it can be seen (every tick is then a checked run).
  SetCallStackTracking(true);
  FollowPc();
  refreshTimer->start();
}

void TDebuggerWindow::hideEvent(QHideEvent* event) {
  refreshTimer->stop();
  SetCallStackTracking(false);
  SaveLayout();
  QMainWindow::hideEvent(event);
}

// The arrangement is kept with the corner that says whether the pages go across the window,
// which the arrangement itself does not hold.
void TDebuggerWindow::RestoreLayout() {
  QSettings settings = Settings();
  settings.beginGroup(QStringLiteral("debugger"));
  const QSize size = settings.value(QStringLiteral("size")).toSize();
  if (size.isValid()) resize(size.expandedTo(minimumSizeHint()));
}

bool TDebuggerWindow::RestoreArrangement() {
  QSettings settings = Settings();
  settings.beginGroup(QStringLiteral("debugger"));
  // The program's own arrangement first, else the last one saved.
  const QVariant kept = KeptForProgram(QStringLiteral("arrangement"));
  const QByteArray state =
      kept.isValid() ? kept.toByteArray() : settings.value(QStringLiteral("panes")).toByteArray();
  if (state.isEmpty()) return false;
  const bool across = settings.value(QStringLiteral("pagesAcross"), true).toBool();
  setCorner(Qt::BottomRightCorner, across ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
  setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
  setTabPosition(Qt::BottomDockWidgetArea, QTabWidget::North);
  return restoreState(state);
}

void TDebuggerWindow::SaveLayout() const {
  QSettings settings = Settings();
  settings.beginGroup(QStringLiteral("debugger"));
  settings.setValue(QStringLiteral("size"), size());
  settings.setValue(QStringLiteral("panes"), saveState());
  settings.setValue(QStringLiteral("pagesAcross"),
                    corner(Qt::BottomRightCorner) == Qt::BottomDockWidgetArea);
}

// Frame sizes: the window manager's frame round this window is taken to be the one round
// the main window, which it has already framed.
void TDebuggerWindow::PlaceBesideMainWindow() {
  QScreen* screen = form_->screen();
  if (screen == nullptr) return;
  const QRect mainFrame = form_->frameGeometry();
  const QRect mainClient = form_->geometry();
  // What the frame adds in both directions: a main window of 816 by 639 outside and 800 by 600
  // inside gives 16 by 39.
  const QSize frame(mainFrame.width() - mainClient.width(),
                    mainFrame.height() - mainClient.height());
  // In screen coordinates, as the other rectangles are, because the panel's own position is
  // relative to its parent.
  const QRect picture(form_->nbpPanel->mapToGlobal(QPoint(0, 0)), form_->nbpPanel->size());
  // PlaceBeside works with outer sizes, so the frame is added to the least size and to the wanted
  // one: with that frame, 880 by 760 is asked for as 896 by 799.
  const QSize least = kLeastSize.expandedTo(minimumSizeHint()) + frame;
  const QRect place =
      PlaceBeside(screen->availableGeometry(), mainFrame, picture, size() + frame, least);
  // resize takes the inner size, so the frame comes off again, while move below places the outer
  // corner and takes the result as it is.
  resize((place.size() - frame).expandedTo(minimumSizeHint()));
  move(place.topLeft());
}

namespace {

// The stop line of the last stop, for a debugger opened after it (a gdb client's stop, with
// the window's debugger never opened).
QString& LastStopLine() {
  static QString line;
  return line;
}

}  // namespace

void DebuggerFollowPc(bool raise) {
  SetStopAddress(-1);
  CancelStepOut();
  // What stopped a run, for a stop that a point made: the window shows it, the log keeps it.
  QString why;
  if (raise) {
    const RunStop& stop = LastStop();
    if (stop.kind == StopKind::kBreakpoint || stop.kind == StopKind::kWatchpoint) {
      why = QStringLiteral("Stopped at ") + QString::fromStdString(StopText(stop));
      AddDebugLogLine(why);
    }
  }
  LastStopLine() = why;
  if (Form1 == nullptr || Form1->debuggerWindow == nullptr) return;
  TDebuggerWindow* debugger = Form1->debuggerWindow;
  debugger->ShowStop(why);
  if (debugger->isVisible()) {
    debugger->FollowPc();
  } else if (raise) {
    debugger->show();  // showing follows PC
  }
  if (raise) debugger->raise();
}

// ---- the main window's side: the menu entry and Ctrl+D ----------------------------------

namespace {

// Logpoints' messages and conditions that fail, from the run ticks.
void ToDebugLog(const std::string& line) {
  AddDebugLogLine(QString::fromStdString(line));
}

}  // namespace

void TForm1::AddDebuggerEntry() {
  SetLogSink(ToDebugLog);
  WatchSymbolFiles(this);
  KeepPerProgram(QStringLiteral("points"), {SavePoints, RestorePoints, ClearPoints});
  actDebugger = AddDisplayMenuAction(*this, QStringLiteral("Debugger..."),
                                     QKeySequence(Qt::CTRL | Qt::Key_D));
  connect(actDebugger, &QAction::triggered, this, &TForm1::OpenDebugger);
}

void TForm1::OpenDebugger() {
  if (debuggerWindow == nullptr) {
    debuggerWindow = new TDebuggerWindow(this);
    if (!RunTimer->isActive()) debuggerWindow->ShowStop(LastStopLine());
  }
  debuggerWindow->show();
  debuggerWindow->raise();
  debuggerWindow->activateWindow();
}
