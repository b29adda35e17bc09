// The window given FIFOs for its files, under Qt's offscreen platform: creation, Reset and
// SaveData must neither freeze the window nor hide the failure. A FIFO with no writer is an
// empty image; one whose writer stays silent, and a dump FIFO with no reader, end in the error
// box, and the window keeps running. The target has a time limit, so a freeze fails it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "TestMachine.h"
#include "WindowTestSupport.h"
#include "core/modZ80.h"
#include "machine/Display.h"
#include "machine/MemoryBus.h"
#include "panel/Form1.h"

namespace {

struct SeenBox {
  QString text;
  QMessageBox::Icon icon;
};

class WindowFifo : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(WindowFixture::SetUp());
    WriteFile("rom.bin", QByteArray(1, '\0'));         // NOP, then cleared memory: NOPs on and on
    WriteFile("code.bin", QByteArray("\x18\xFE", 2));  // JR $
    boxCloser_.Start();
  }

  void TearDown() override {
    form_.reset();
    boxCloser_.Stop();
    if (writer_ >= 0) ::close(writer_);
    WindowFixture::TearDown();
  }

  // Replaces a file of that name.
  static void MakeFifo(const char* name) {
    QFile::remove(name);
    ASSERT_EQ(::mkfifo(name, 0600), 0);
  }

  // This test holds the FIFO open as its writer and never writes.
  void HoldSilentWriter(const char* name) {
    writer_ = ::open(name, O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer_, 0);
  }

  TForm1& Form() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    return *form_;
  }

  // The window goes on running its ticks: the program counter moves on its own.
  static bool Runs() {
    CpuState.pc = 0x8000;  // cleared memory: NOPs all the way
    return WaitFor([] { return CpuState.pc != 0x8000; });
  }

  std::vector<SeenBox> seen_;
  // Every box is noted and closed with OK, as an operator would.
  BoxCloser boxCloser_{[this](QMessageBox* box) { seen_.push_back({box->text(), box->icon()}); }};
  std::unique_ptr<TForm1> form_;
  int writer_ = -1;
};

TEST_F(WindowFifo, FirmwareFifoWithNoWriterIsAnEmptyImage) {
  MakeFifo("rom.bin");
  TForm1& form = Form();
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(memory[0], 0x00);
  EXPECT_EQ(memory[0xC000], 0x18);  // the program image loaded after it
  EXPECT_EQ(form.eRegPC->text(), "0000");
  EXPECT_TRUE(Runs());
}

TEST_F(WindowFifo, FirmwareFifoWithASilentWriterEndsCreationInTheErrorBox) {
  MakeFifo("rom.bin");
  HoldSilentWriter("rom.bin");
  TForm1& form = Form();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(seen_[0].text.contains(".\\rom.bin")) << seen_[0].text.toStdString();
  EXPECT_TRUE(seen_[0].text.contains("Resource temporarily unavailable"));
  EXPECT_EQ(memory[0xC000], 0x00);  // loading stopped at the firmware
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(Runs());
}

TEST_F(WindowFifo, ResetOnASilentProgramFifoStopsAtTheErrorBoxAndTheWindowGoesOn) {
  TForm1& form = Form();
  MakeFifo("prog.fifo");
  HoldSilentWriter("prog.fifo");
  form.eExecFileName->setText("prog.fifo");
  keyQueue = "N";
  form.btnReset->click();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(seen_[0].text.contains("prog.fifo"));
  EXPECT_EQ(keyQueue, "N");  // the rest of Reset was not done
  EXPECT_TRUE(Runs());
  form.btnStep->click();
  EXPECT_EQ(form.btnRun->text(), "RUN");
}

TEST_F(WindowFifo, SaveDataIntoAFifoWithNoReaderShowsTheErrorBox) {
  TForm1& form = Form();
  MakeFifo("dbg.fifo");
  form.eDbgFileName->setText("dbg.fifo");
  form.btnSaveData->click();
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].icon, QMessageBox::Critical);
  EXPECT_TRUE(seen_[0].text.contains("No such device or address")) << seen_[0].text.toStdString();
  EXPECT_TRUE(Runs());
}

}  // namespace
