// The debugger's Profile pane: the profiler (host/profile/Profile.h) started, stopped and cleared
// with its buttons, and its routines in a table, most T-states first: the routine, its own
// T-states, their share of all counted, its T-states per run tick as a share of one tick's
// budget at the current speed (a 10 ms frame), the calls into it, its instructions and its
// hottest address. A double click on a routine calls onGoTo with its entry, for the listing.
// "Save profile..." writes the callgrind file (host/profile/ProfileFiles.h) that callgrind_annotate
// and KCachegrind read, through a file dialog; a name that is an input of the window is refused and
// a failure shown in the error box, as for the window's other outputs.
//
// Refresh() reads the profile again, at most every kRefreshEvery-th call while it runs (the
// debugger calls it on its timer while the pane is shown), and at once after a button and
// when the pane is shown.
#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;
class TForm1;

class TProfileView : public QWidget {
 public:
  explicit TProfileView(TForm1& form, QWidget* parent = nullptr);

  QPushButton* btnStart;
  QPushButton* btnStop;
  QPushButton* btnClear;
  QPushButton* btnSave;
  QLabel* lSummary;
  QTableWidget* table;
  std::function<void(int address)> onGoTo;

  enum Column { kRoutine, kTStates, kShare, kOfAFrame, kCalls, kInstructions, kHottest };
  static constexpr int kRefreshEvery = 5;

  // force: now, whatever the count of calls.
  void Refresh(bool force = false);
  // Writes the callgrind file to fileName; false, after the error box, when it could not be.
  bool SaveTo(const std::string& fileName);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Fill();
  void SaveClick();

  TForm1& form_;
  unsigned calls_ = 0;
};
