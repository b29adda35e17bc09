// The window's controls: positions and sizes are in pixels of the parent's client area.
#include "panel/Form1.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/CpuState.h"
#include "host/examine/PanelSettings.h"
#include "host/examine/SymbolFile.h"
#include "machine/Display.h"
#include "machine/HostMessages.h"
#include "panel/FileNameBoxes.h"
#include "panel/HostBoxes.h"
#include "panel/KeptPerProgram.h"
#include "panel/KeyboardPlay.h"
#include "panel/NoBackgroundPanel.h"
#include "panel/NotesText.h"
#include "panel/ScreenPicture.h"
#include "panel/SnapshotMenu.h"
#include "panel/StartNames.h"
#include "panel/TimeTravel.h"
#include "panel/ToolTips.h"
#include "panel/WindowFonts.h"
#include "panel/WindowPlacement.h"

// The hooks are plain functions with no object of their own, so they reach the window through this
// pointer. It is set first in the constructor and cleared last in the destructor.
TForm1* Form1 = nullptr;

namespace {

// The form's client area: the page control's right and bottom edges plus the 8-pixel margin.
constexpr int kClientWidth = 529;
// Worked from the page control's geometry in CreateControls: 8 + 513 + 8 = 529 across and 272 +
// 289 + 8 = 569 down. Moving or resizing that control means changing both constants.
constexpr int kClientHeight = 569;

// Sizes are in pixels, not points, because the controls have fixed pixel geometry and the text
// must not grow with the screen's DPI.
QFont PixelFont(const char* family, int pixelSize, QFont::StyleHint hint) {
  QFont font(QString::fromLatin1(family));
  font.setPixelSize(pixelSize);
  font.setStyleHint(hint);  // the nearest font of that kind where the named one is missing
  return font;
}

QLabel* MakeLabel(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->move(x, y);
  // No layout manages these labels, so each must be sized to its own text here; a later, longer
  // text needs another adjustSize to be seen whole.
  label->adjustSize();
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* text, int x, int y, int width, int height) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setGeometry(x, y, width, height);
  return edit;
}

QPushButton* MakeButton(QWidget* parent, const char* caption, int x, int y, int width = 75,
                        int height = 25) {
  auto* button = new QPushButton(QString::fromUtf8(caption), parent);
  button->setGeometry(x, y, width, height);
  return button;
}

// A panel with a lowered bevel filling its page.
QFrame* MakePagePanel(QWidget* page) {
  auto* panel = new QFrame(page);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The layout belongs to the page and only stretches the panel over it. Controls put in the panel
  // afterwards keep the fixed positions they are given.
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(panel);
  return panel;
}

void ShowRegistersHook() {
  if (Form1 != nullptr) Form1->ShowRegisters();
}

void InvalidateDisplayPanel() {
  // update() only queues a paint event, so several invalidations before the event loop runs again
  // end in one repaint. The other screen views are told even when there is no main window.
  if (Form1 != nullptr) Form1->nbpPanel->update();
  RepaintScreenViews();
}

}  // namespace

TForm1::TForm1(QWidget* parent) : TForm1(StartNames{}, parent) {}

// The order matters: the controls must exist before names go into their boxes, handlers are
// connected or the menu attaches to nbpPanel, and the hooks are installed only once the widgets
// they touch are there. FormCreate runs when no snapshot was named or when StartFromSnapshot
// returns false, and by then the hooks and timers are working.
TForm1::TForm1(const StartNames& names, QWidget* parent) : QWidget(parent) {
  Form1 = this;
  UseMetricCompatibleFonts();
  CreateControls();
  // An empty name leaves the default text that CreateConfigPage put in the box.
  if (!names.rom.empty()) SetBoxFileName(eROMFileName, names.rom);
  if (!names.program.empty()) SetBoxFileName(eExecFileName, names.program);
  if (!names.dbg.empty()) SetBoxFileName(eDbgFileName, names.dbg);
  SetSymbolSources({names.symbols, !names.noSymbols, names.lineTables, names.sourceFolders});
  ConnectHandlers();
  CreateDisplayMenu();
  AttachKeyboardPlay(*this);
  SetToolTips(*this);
  registerDisplayHook = ShowRegistersHook;
  screenInvalidateHook = InvalidateDisplayPanel;
  SetQuorbMessageParent(this);
  messageHook = ShowQuorbMessage;
  // Both timers run from creation, so ticks already arrive while a box of FormCreate is open.
  RunTimer->start();
  Sectimer->start();
  // A snapshot given at start stands in for the images; one refused leaves the usual start.
  if (names.snapshot.empty() || !StartFromSnapshot(*this, names.snapshot)) FormCreate();
  StartWindowTimeTravel(*this);
}

TForm1::~TForm1() {
  // With RunTimer stopped, a tick from tickRelay_ does nothing either, since its slot checks
  // RunTimer first.
  RunTimer->stop();
  Sectimer->stop();
  LeaveProgram();
  StopKeeping(QStringLiteral("points"));
  // Each hook is cleared only if it still holds this file's function, so one that was replaced in
  // the meantime stays installed.
  if (registerDisplayHook == ShowRegistersHook) registerDisplayHook = nullptr;
  if (screenInvalidateHook == InvalidateDisplayPanel) screenInvalidateHook = nullptr;
  if (messageHook == ShowQuorbMessage) messageHook = nullptr;
  SetQuorbMessageParent(nullptr);
  FormDestroy();
  // If another window has been created since, Form1 already points to that one and must stay as it
  // is.
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::CreateControls() {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(
      QStringLiteral("1978 homebrew PC emulator with early game. v1.1 "
                     "http://www.quorb.example/"));
  setFont(PixelFont("MS Sans Serif", 11, QFont::SansSerif));
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  resize(kClientWidth, kClientHeight);
  KeepWindowOnScreen(*this, QPoint(654, 93));

  // The bevel is created before the display panel because later siblings are stacked on top. The
  // panel ends at 8 + 512 = 520 and 8 + 256 = 264, so the 521 by 265 frame keeps one pixel in view
  // at the right and bottom.
  Bevel1 = new QFrame(this);
  Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
  Bevel1->setGeometry(0, 0, 521, 265);

  nbpPanel = new TNoBackgroundPanel(this);
  nbpPanel->setGeometry(8, 8, 512, 256);
  nbpPanel->BevelOuter = bvNone;
  nbpPanel->Caption = QStringLiteral("nbpPanel");

  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(8, 272, 513, 289);
  // The pages start without a parent; addTab gives them to the tab widget, which then owns them.
  tsConfig = new QWidget;
  tsCPU = new QWidget;
  tsSource = new QWidget;
  PageControl1->addTab(tsConfig, QStringLiteral("Config"));
  PageControl1->addTab(tsCPU, QStringLiteral("CPU"));
  PageControl1->addTab(tsSource, QStringLiteral("Notes"));
  CreateConfigPage();
  CreateCpuPage();
  CreateNotesPage();
  PageControl1->setCurrentWidget(tsCPU);

  // The timers are only set up here. RunTimer and Sectimer are started by the constructor after
  // ConnectHandlers, so no early tick is lost or meets a half-built window.
  RunTimer = new QTimer(this);
  RunTimer->setInterval(10);
  RunTimer->setTimerType(Qt::PreciseTimer);
  Sectimer = new QTimer(this);
  Sectimer->setInterval(1000);
  Sectimer->setTimerType(Qt::PreciseTimer);  // a coarse timer fires up to 5% early or late
  tickRelay_ = new QTimer(this);
  tickRelay_->setInterval(10);
  tickRelay_->setTimerType(Qt::PreciseTimer);
}

// The default names are set as plain text, without the stored bytes of SetBoxFileName, so
// BoxFileName encodes them from the text until a name is set through that function.
void TForm1::CreateConfigPage() {
  Panel1 = MakePagePanel(tsConfig);
  Label1 = MakeLabel(Panel1, "ROM:", 8, 16);
  eROMFileName = MakeEdit(Panel1, kDefaultRomFileName, 40, 16, 553, 21);
  Label7 = MakeLabel(Panel1, "File:", 8, 48);
  eExecFileName = MakeEdit(Panel1, kDefaultProgramFileName, 40, 48, 553, 21);
  Label8 = MakeLabel(Panel1, "Dbg:", 8, 80);
  eDbgFileName = MakeEdit(Panel1, kDefaultDbgFileName, 40, 80, 553, 21);
  btnClose = MakeButton(Panel1, "Close", 40, 120);
}

void TForm1::CreateCpuPage() {
  Panel2 = MakePagePanel(tsCPU);
  const QFont registerFont = PixelFont("Courier New", 12, QFont::TypeWriter);
  struct Box {
    // The address of the form's own member, through which the loop below stores the edit it makes.
    QLineEdit** edit;
    const char* label;
    int labelX;
    int y;
    int boxX;
    int width;
    const char* text;
  };
  // Columns follow the struct: label x, common y, box x, box width. The BC row puts its label at
  // 24,48 and its box at 48,48, 41 pixels wide; the height of 23 is the same for all. A new
  // register needs a row here and a member to receive the edit.
  const Box boxes[] = {
      {&eRegA, "A:", 24, 16, 48, 25, "00"},      {&eRegF, "F:", 88, 16, 112, 73, "00"},
      {&eRegA_P, "A':", 232, 16, 256, 25, "00"}, {&eRegF_P, "F':", 296, 16, 320, 73, "00"},
      {&eRegBC, "BC:", 24, 48, 48, 41, "0000"},  {&eRegBC_P, "BC':", 232, 48, 256, 41, "0000"},
      {&eRegDE, "DE:", 24, 72, 48, 41, "0000"},  {&eRegDE_P, "DE':", 232, 72, 256, 41, "0000"},
      {&eRegHL, "HL:", 24, 96, 48, 41, "0000"},  {&eRegHL_P, "HL':", 232, 96, 256, 41, "0000"},
      {&eRegIX, "IX:", 24, 120, 48, 41, "0000"}, {&eRegIY, "IY:", 24, 144, 48, 41, "0000"},
      {&eRegSP, "SP:", 24, 168, 48, 41, "0000"}, {&eRegPC, "PC:", 24, 192, 48, 41, "0000"},
  };
  for (const Box& box : boxes) {
    MakeLabel(Panel2, box.label, box.labelX, box.y);
    *box.edit = MakeEdit(Panel2, box.text, box.boxX, box.y, box.width, 23);
    (*box.edit)->setFont(registerFont);
    (*box.edit)->setTextMargins(0, 0, 0, 0);
  }

  btnRun = MakeButton(Panel2, "Wait", 112, 192);
  btnStep = MakeButton(Panel2, "Step", 112, 224);
  btnReset = MakeButton(Panel2, "Reset", 24, 224);
  lSpeed = MakeLabel(Panel2, "lSpeed", 416, 16);

  sbSpeed = new QScrollBar(Qt::Vertical, Panel2);
  sbSpeed->setGeometry(472, 8, 25, 241);
  // The range must come before the value: setValue clamps to the current range, which is 0 to 99
  // on a new scroll bar, so a higher start value would be cut to 99.
  sbSpeed->setRange(kSliderMinimum, kSliderMaximum);
  sbSpeed->setValue(kSliderStart);
  sbSpeed->setPageStep(100);
  sbSpeed->setSingleStep(1);

  Label9 = MakeLabel(Panel2, "Hint: Click N twice to start...", 256, 120);
  btnSaveData = MakeButton(Panel2, "SaveData", 320, 48);
  Button3 = MakeButton(Panel2, "Fire", 256, 144, 161, 33);
  Button1 = MakeButton(Panel2, "Left", 256, 184);
  Button2 = MakeButton(Panel2, "Right", 344, 184);
  btnN = MakeButton(Panel2, "'N'", 256, 224);
  btnR = MakeButton(Panel2, "'R'", 344, 224);
}

void TForm1::CreateNotesPage() {
  Memo1 = new QPlainTextEdit(tsSource);
  auto* layout = new QVBoxLayout(tsSource);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1);
  Memo1->setFont(PixelFont("Courier New", 11, QFont::TypeWriter));
  // A scroll bar that is always there keeps the width for wrapped lines the same however long the
  // text is.
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setPlainText(QString::fromUtf8(kNotesText));
}

// Runs once, after CreateControls has made every sender. A second call would connect the slots
// again, and each click or timer tick would then be handled twice.
void TForm1::ConnectHandlers() {
  nbpPanel->OnPaint = [this](TNoBackgroundPanel* sender) { nbpPanelPaint(sender); };
  connect(btnClose, &QPushButton::clicked, this, &TForm1::btnCloseClick);
  connect(btnReset, &QPushButton::clicked, this, &TForm1::btnResetClick);
  connect(btnStep, &QPushButton::clicked, this, &TForm1::btnStepClick);
  connect(btnRun, &QPushButton::clicked, this, &TForm1::btnRunClick);
  connect(RunTimer, &QTimer::timeout, this, &TForm1::RunTimerTimer);
  connect(Sectimer, &QTimer::timeout, this, &TForm1::SectimerTimer);
  // The relay is a second source of run ticks, and it counts only while RunTimer is active, so
  // stopping RunTimer is enough to stop both.
  connect(tickRelay_, &QTimer::timeout, this, [this] {
    if (RunTimer->isActive()) RunTimerTimer();
  });
  connect(btnN, &QPushButton::clicked, this, &TForm1::btnNClick);
  connect(btnR, &QPushButton::clicked, this, &TForm1::btnRClick);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(btnSaveData, &QPushButton::clicked, this, &TForm1::btnSaveDataClick);
  // clicked arrives only when a button is released over itself. The filter lets the form see the
  // buttons' events, presses and releases among them, before the buttons handle them.
  for (QPushButton* button : {Button1, Button2, Button3}) button->installEventFilter(this);
}
