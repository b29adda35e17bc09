// TForm1, the emulator's one window: the machine's display on top, and below it the Config,
// CPU and Notes pages. It owns the run control (RunTimer hands Execute a T-state budget every
// 10 ms, Sectimer shows the measured MHz every second), the register display, and the
// operator's key and switch buttons.
//
// Created once by the program (or a test); its constructor builds the controls, enables both
// timers and then runs FormCreate. While it exists it is the register display hook of
// ResetCpu, the message hook (a modal "Quorb" box) and the display's repaint hook; its
// destructor removes the hooks and runs FormDestroy. Form1 points at it while it exists.
#pragma once

#include <QWidget>
#include <string>

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;
class TDebuggerWindow;
class TNoBackgroundPanel;
struct StartNames;

class TForm1 : public QWidget {
 public:
  explicit TForm1(QWidget* parent = nullptr);
  // As above, with the Config page's boxes set to the given names (those not empty) before
  // FormCreate loads the images, as if the operator had typed them; with a snapshot named,
  // that snapshot is loaded instead of running FormCreate (panel/SnapshotMenu.h).
  explicit TForm1(const StartNames& names, QWidget* parent = nullptr);
  ~TForm1() override;

  // The window's controls, named as on the form.
  QFrame* Bevel1;
  TNoBackgroundPanel* nbpPanel;
  QTabWidget* PageControl1;
  QWidget* tsConfig;
  QWidget* tsCPU;
  QWidget* tsSource;
  QFrame* Panel1;
  QFrame* Panel2;
  QLabel* Label1;
  QLineEdit* eROMFileName;
  QLabel* Label7;
  QLineEdit* eExecFileName;
  QLabel* Label8;
  QLineEdit* eDbgFileName;
  QPushButton* btnClose;
  QLineEdit* eRegA;
  QLineEdit* eRegF;
  QLineEdit* eRegA_P;
  QLineEdit* eRegF_P;
  QLineEdit* eRegBC;
  QLineEdit* eRegBC_P;
  QLineEdit* eRegDE;
  QLineEdit* eRegDE_P;
  QLineEdit* eRegHL;
  QLineEdit* eRegHL_P;
  QLineEdit* eRegIX;
  QLineEdit* eRegIY;
  QLineEdit* eRegSP;
  QLineEdit* eRegPC;
  QPushButton* btnRun;
  QPushButton* btnStep;
  QPushButton* btnReset;
  QLabel* lSpeed;
  QScrollBar* sbSpeed;
  QLabel* Label9;
  QPushButton* btnSaveData;
  QPushButton* Button3;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* btnN;
  QPushButton* btnR;
  QPlainTextEdit* Memo1;
  QTimer* RunTimer;
  QTimer* Sectimer;

  // The display panel's context menu; the window's extra tools add their entries to it.
  QMenu* displayMenu;

  // The debugger window (panel/DebuggerWindow.h), made on first opening; "Debugger..." in the
  // display's menu and Ctrl+D open it.
  QAction* actDebugger = nullptr;
  TDebuggerWindow* debuggerWindow = nullptr;
  void OpenDebugger();

  // Window events.
  void FormCreate();
  void FormDestroy();

  // Run control.
  void btnCloseClick();
  void btnResetClick();
  void btnStepClick();
  void btnRunClick();
  void RunTimerTimer();
  void SectimerTimer();
  void ShowRegisters();
  static std::string FormatFlags(int f);
  void nbpPanelPaint(TNoBackgroundPanel* sender);

  // Runs a modal box. Ticks go on while it is open, also when it was opened from inside a
  // run tick (an unknown opcode met by Execute), which the toolkit would otherwise hold back
  // until that tick returned. F5 runs and pauses the machine from inside the box too.
  void ExecModal(QDialog& box);
  // True while a run tick is under way (held in a box it opened) and the machine has been
  // paused since it began.
  bool PausedWithinATick() const;

  // Operator inputs and the access-map dump.
  void btnNClick();
  void btnRClick();
  void Button1MouseDown();
  void Button1MouseUp();
  void Button1Click();
  void Button2MouseDown();
  void Button2MouseUp();
  void Button2Click();
  void Button3MouseDown();
  void Button3MouseUp();
  void Button3Click();
  void btnSaveDataClick();

 protected:
  // Routes the mouse presses and releases of Left, Right and Fire to their latch handlers.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool LoadImagesFromBoxes();
  void CreateControls();
  void CreateConfigPage();
  void CreateCpuPage();
  void CreateNotesPage();
  void ConnectHandlers();
  void CreateDisplayMenu();
  void AddDebuggerEntry();

  int runTickDepth_ = 0;  // run ticks under way, counting those run from inside a box
  QTimer* tickRelay_;     // delivers the run ticks while a box opened by a tick is open
  // Set by Run: the first tick after it runs past a breakpoint that PC stands on.
  bool resumeRun_ = false;
};

extern TForm1* Form1;
