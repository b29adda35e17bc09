// quorb-run's --save-state and --load-state on the bundled demo, as child processes: a run
// cut in two at a snapshot ends exactly where one uninterrupted run does, and every failure
// is one line and exit status 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RunProcess.h"
#include "host/files/Snapshot.h"
#include "machine/MemoryBus.h"

namespace {

namespace fs = std::filesystem;

class SnapshotRun : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshTestFolder("quorb-snapshot-run"); }
  void TearDown() override { fs::remove_all(dir_); }

  // quorb-run in the test's folder on the demo images; the bound stops a run that hangs.
  RunResult Demo(const std::vector<std::string>& args) {
    std::vector<std::string> command = {QUORB_RUN, "--rom", DEMO_ROM, "--program", DEMO_CODE};
    command.insert(command.end(), args.begin(), args.end());
    return RunBounded(dir_, command, 60);
  }

  fs::path dir_;
};

// Play: start, move left, shoot, later move right. The second half's holds count their
// ticks from the snapshot's moment.
TEST_F(SnapshotRun, ASnapshotCutsARunInTwoWithoutChangingItsEnd) {
  const RunResult whole = Demo({"--keys", "NN", "--hold", "left:50-90", "--hold", "fire:150-152",
                                "--hold", "right:230-260", "--keys-at", "240:N", "--ticks", "300",
                                "--registers", "--screen", "--access-map", "whole.txt"});
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_NE(whole.out.find("SCORE"), std::string::npos) << whole.out;

  const RunResult first =
      Demo({"--keys", "NN", "--hold", "left:50-90", "--hold", "fire:150-152", "--ticks", "200",
            "--access-map", "first.txt", "--save-state", "at200.qsnap"});
  ASSERT_EQ(first.status, 0) << first.err;
  const RunResult second =
      Demo({"--load-state", "at200.qsnap", "--hold", "right:30-60", "--keys-at", "40:N", "--ticks",
            "100", "--registers", "--screen", "--access-map", "second.txt"});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, whole.out);
  EXPECT_EQ(Slurp(dir_ / "second.txt"), Slurp(dir_ / "whole.txt"));
  EXPECT_NE(Slurp(dir_ / "first.txt"), Slurp(dir_ / "whole.txt"));  // the maps grew meanwhile

  // What the window would apply: quorb-run's names and its budget as the slider.
  const SnapshotHostState host = LoadSnapshot((dir_ / "at200.qsnap").string());
  EXPECT_EQ(host.romFileName, DEMO_ROM);
  EXPECT_EQ(host.programFileName, DEMO_CODE);
  EXPECT_EQ(host.dbgFileName, "first.txt");
  EXPECT_EQ(host.sliderPosition, 170000);
  EXPECT_TRUE(host.running);
}

TEST_F(SnapshotRun, EveryFailureIsOneLineAndStatusOne) {
  std::ofstream(dir_ / "text.qsnap") << "hello\n";
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  const Case cases[] = {
      {{"--ticks", "1", "--save-state", "no/such/folder/s.qsnap"},
       "quorb-run: no/such/folder/s.qsnap: No such file or directory\n"},
      {{"--load-state", "missing.qsnap"}, "quorb-run: missing.qsnap: No such file or directory\n"},
      {{"--load-state", "text.qsnap"}, "quorb-run: text.qsnap: not a Quorb snapshot\n"},
      {{"--load-state", "."}, "quorb-run: .: not a regular file\n"},
  };
  for (const Case& c : cases) {
    const RunResult run = Demo(c.args);
    EXPECT_EQ(run.status, 1) << c.line;
    EXPECT_EQ(run.err, c.line);
  }
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir_), fs::directory_iterator()).size(),
            3u);  // text.qsnap, out.txt and err.txt: nothing half-written was left behind
}

// With --save-state the key queue is kept within what a snapshot holds as keys are queued:
// the run warns of what it dropped and the save succeeds, instead of failing after the run.
TEST_F(SnapshotRun, KeysPastWhatASnapshotHoldsAreDroppedWhenQueued) {
  const RunResult r = Demo({"--keys", std::string(70000, 'x'), "--keys-at", "1:NN", "--ticks", "1",
                            "--save-state", "keys.qsnap"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string bound = " dropped; with --save-state the key queue holds at most 65536";
  EXPECT_EQ(Lines(r.err),
            (std::vector<std::string>{"quorb-run: warning: --keys: 4464 keys" + bound,
                                      "quorb-run: warning: --keys-at 1:NN: 2 keys" + bound}));
  LoadSnapshot((dir_ / "keys.qsnap").string());
  EXPECT_LE(keyQueue.size(), 65536u);
  EXPECT_GT(keyQueue.size(), 65000u);  // what the first tick read of them is gone
  EXPECT_EQ(keyQueue.find_first_not_of('x'), std::string::npos);

  // Without a save the queue has no bound.
  const RunResult unbounded = Demo({"--keys", std::string(70000, 'x'), "--ticks", "1"});
  EXPECT_EQ(unbounded.status, 0);
  EXPECT_EQ(unbounded.err, "");
}

}  // namespace
