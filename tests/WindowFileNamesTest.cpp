// The window's file names under Qt's offscreen platform: a name that is not UTF-8 opens, is
// read again at Reset and is shown escaped in a box; a backslash is a folder separator in a
// screenshot's name; SaveData and a screenshot never replace the images the window loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "TestFiles.h"
#include "WindowTestSupport.h"
#include "machine/MemoryBus.h"
#include "panel/FileNameBoxes.h"
#include "panel/Form1.h"
#include "panel/ScreenMenu.h"
#include "panel/StartNames.h"

namespace {

namespace fs = std::filesystem;

// LD A,42H / JR $
const char kProgram[] = {0x3E, 0x42, 0x18, char(0xFE)};

class WindowFileNames : public PausedWindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(PausedWindowFixture::SetUp());
    WriteFile("rom.bin", QByteArray(kProgram, sizeof kProgram));
    WriteFile("code.bin", QByteArray("\x01\x02", 2));
  }

  TForm1& Form(const StartNames& names = {}) { return OpenPaused(names); }
};

TEST_F(WindowFileNames, ANameThatIsNotUtf8OpensIsReloadedAndIsShownEscaped) {
  std::ofstream("\xFF.bin", std::ios::binary).write("\x3E\x99", 2);
  TForm1& form = Form({"\xFF.bin", "\xFE-missing.bin", "", {}, false, ""});
  EXPECT_EQ(memory[0x0001], 0x99);
  EXPECT_EQ(form.eROMFileName->text(), QString(QChar(0xFFFD)) + ".bin");
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_[0], "Couldn't find/read file \\xFE-missing.bin");

  // The box still stands for the bytes it was given, so Reset reads the same file.
  memory[0x0001] = 0;
  form.btnResetClick();
  EXPECT_EQ(memory[0x0001], 0x99);
  // A name the operator types is what the box then holds.
  form.eROMFileName->setText("rom.bin");
  EXPECT_EQ(BoxFileName(form.eROMFileName), "rom.bin");
  form.btnResetClick();
  EXPECT_EQ(memory[0x0001], 0x42);
  fs::remove("\xFF.bin");  // a name Qt cannot decode is one QTemporaryDir cannot remove
}

TEST_F(WindowFileNames, SaveDataAndScreenshotsNeverReplaceTheImages) {
  ASSERT_EQ(::link("rom.bin", "hard.png"), 0);
  fs::create_symlink("code.bin", "alias.png");
  WriteFile("rom.sym", "Start EQU 0\n");  // the debugger's names, beside the firmware
  TForm1& form = Form();
  const struct {
    const char* what;
    const char* name;
    const char* says;
  } kCases[] = {
      {"SaveData", "rom.bin", "SaveData: the same file as the firmware image (ROM box)"},
      {"SaveData", ".\\code.bin", "SaveData: the same file as the program image (File box)"},
      {"SaveData", "rom.sym", "SaveData: the same file as a symbol file of the debugger"},
      {"Save screenshot", "hard.png",
       "Save screenshot: the same file as the firmware image (ROM box)"},
      {"Save screenshot", "alias.png",
       "Save screenshot: the same file as the program image (File box)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    boxes_.clear();
    if (std::string(c.what) == "SaveData") {
      form.eDbgFileName->setText(c.name);
      form.btnSaveData->click();
    } else {
      SaveScreenshotAs(form, c.name);
    }
    ASSERT_TRUE(WaitFor([&] { return !boxes_.isEmpty(); }));
    EXPECT_TRUE(boxes_[0].contains(c.says)) << boxes_[0].toStdString();
    EXPECT_TRUE(boxes_[0].contains("an output never replaces an input")) << boxes_[0].toStdString();
  }
  EXPECT_EQ(Slurp("rom.bin"), std::string(kProgram, sizeof kProgram));
  EXPECT_EQ(Slurp("code.bin"), "\x01\x02");
  EXPECT_EQ(Slurp("rom.sym"), "Start EQU 0\n");
  EXPECT_TRUE(fs::is_symlink("alias.png"));

  // Empty names are no file, not one file: SaveData says why it cannot write.
  boxes_.clear();
  form.eROMFileName->setText("");
  form.eDbgFileName->setText("");
  form.btnSaveData->click();
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_TRUE(boxes_[0].contains("No such file or directory")) << boxes_[0].toStdString();

  // Other names are written as ever.
  boxes_.clear();
  form.eDbgFileName->setText("map.txt");
  form.btnSaveData->click();
  SaveScreenshotAs(form, "shot.png");
  EXPECT_TRUE(boxes_.isEmpty());
  EXPECT_EQ(fs::file_size("map.txt"), 98304u);
  EXPECT_GT(fs::file_size("shot.png"), 0u);
}

TEST_F(WindowFileNames, AScreenshotNameTakesABackslashAsAFolder) {
  TForm1& form = Form();
  QDir().mkdir("sub");
  SaveScreenshotAs(form, "sub\\shot.png");
  EXPECT_TRUE(boxes_.isEmpty());
  EXPECT_EQ(Slurp("sub/shot.png").substr(1, 3), "PNG");
  EXPECT_FALSE(fs::exists("sub\\shot.png"));
}

}  // namespace
