/*
 * Joins a gdb server to the window's run control, all on the window's event loop. Socket notifiers
 * and a one-shot timer lead to one serve step, which lets the server work and then sets up what to
 * wait for next. The server calls back through the GdbRunControl overrides, which press the
 * window's own buttons or redraw its views. Stops travel the other way, from GdbLinkStopped
 * through the attached link to the server's session.
 */
#include "panel/GdbLink.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include "host/gdb/GdbServer.h"
#include "machine/Display.h"
#include "panel/DebuggerWindow.h"
#include "panel/DisassemblyView.h"
#include "panel/Form1.h"

namespace {

class TGdbLink;
TGdbLink* attached = nullptr;

class TGdbLink final : public QObject, public GdbRunControl {
 public:
  TGdbLink(TForm1& form, std::unique_ptr<GdbServer> server)
      : QObject(&form), form_(form), server_(std::move(server)) {
    server_->Start(*this);
    listening_ = new QSocketNotifier(server_->ListenFd(), QSocketNotifier::Read, this);
    connect(listening_, &QSocketNotifier::activated, this, &TGdbLink::Serve);
    again_ = new QTimer(this);
    again_->setSingleShot(true);
    connect(again_, &QTimer::timeout, this, &TGdbLink::Serve);
    attached = this;
  }
  ~TGdbLink() override {
    // A link attached later has taken the pointer over and must keep it.
    if (attached == this) attached = nullptr;
  }

  void Serve() {
    server_->Service();
    Watch();
  }

  void Stopped(bool atBreakpoint) {
    // The stop is recorded first and served at once, since no socket event need follow to get it
    // sent.
    server_->Session().MachineStopped(atBreakpoint ? GdbStop::kBreak : GdbStop::kInterrupt);
    Serve();
  }

 private:
  // The client's socket changes with each connection; its notifiers follow it, and watch only
  // for what the server can use now.
  void Watch() {
    const int fd = server_->ClientFd();
    if (fd != watchedFd_) {
      for (QSocketNotifier* notifier : {reading_, writing_}) {
        if (notifier == nullptr) continue;
        notifier->setEnabled(false);
        notifier->deleteLater();  // it may be the one whose signal is being handled
      }
      reading_ = writing_ = nullptr;
      watchedFd_ = fd;
      if (fd >= 0) {
        reading_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        writing_ = new QSocketNotifier(fd, QSocketNotifier::Write, this);
        connect(reading_, &QSocketNotifier::activated, this, &TGdbLink::Serve);
        connect(writing_, &QSocketNotifier::activated, this, &TGdbLink::Serve);
      }
    }
    if (reading_ != nullptr) reading_->setEnabled(server_->WantsToRead());
    // A write notifier fires for as long as the socket can take data, so leaving it on with
    // nothing to send would spin the event loop.
    if (writing_ != nullptr) writing_->setEnabled(server_->WantsToWrite());
    const int again = server_->ServeAgainIn();
    // A negative value starts nothing, 0 serves on the next pass of the loop, and a new start
    // replaces a pending one.
    if (again >= 0) again_->start(again);
  }

  bool Running() const { return form_.RunTimer->isActive(); }

  void Resume() override {
    // The button toggles, so pressing it while running would pause instead.
    if (!Running()) form_.btnRunClick();
  }
  void Pause() override {
    if (Running()) form_.btnRunClick();
  }
  void Step() override { form_.btnStepClick(); }
  void MachineChanged() override {
    form_.ShowRegisters();
    RefreshScreen();
    if (form_.debuggerWindow != nullptr && form_.debuggerWindow->isVisible()) {
      form_.debuggerWindow->RefreshState();
      form_.debuggerWindow->disassembly->Refresh();
    }
  }
  void ClientGone(GdbEnd how) override {
    if (how == GdbEnd::kDetached) {
      Resume();
    } else {
      Pause();
    }
  }

  TForm1& form_;
  std::unique_ptr<GdbServer> server_;
  QSocketNotifier* listening_ = nullptr;
  QSocketNotifier* reading_ = nullptr;
  QSocketNotifier* writing_ = nullptr;
  int watchedFd_ = -1;
  QTimer* again_ = nullptr;  // for requests that wait their turn, and the interrupt's gap
};

}  // namespace

void AttachGdbLink(TForm1& form, std::unique_ptr<GdbServer> server) {
  // The form is the link's QObject parent and deletes it.
  new TGdbLink(form, std::move(server));
}

void GdbLinkStopped(bool atBreakpoint) {
  if (attached != nullptr) attached->Stopped(atBreakpoint);
}
