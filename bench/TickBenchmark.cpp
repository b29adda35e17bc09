// The host cost of one run-timer tick at the top of the speed slider, measured with the
// window's own handler (RunTimerTimer: Execute(199000), ShowRegisters, RefreshScreen) and the
// repaint it asks for, on Qt's offscreen platform. The budget of a tick is 10 ms.
//
//   TopOfSliderAllCellsChanged  every display cell differs from what was last drawn
//   TopOfSliderNoCellChanged    nothing to draw
//   RegistersAndScreenOnly      ShowRegisters + RefreshScreen of all cells, no Execute
//   RegistersChanged            ShowRegisters and the repaint after every register changed
//   Recorded/S                  a tick with nothing to draw at slider position S (170000, the
//   NotRecorded/S               default; 1000, the top), with time travel's history on and off
//
// All but Recorded run with time travel off, as the window did before it had any.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTimer>
#include <cstdlib>

#include "core/modZ80.h"
#include "host/examine/PanelSettings.h"
#include "host/travel/History.h"
#include "machine/Display.h"
#include "machine/ImageFiles.h"
#include "machine/MemoryBus.h"
#include "panel/Form1.h"

namespace {

// The window, loaded with the benchmark's instruction mix so a tick runs all its budget.
TForm1& Window() {
  static TForm1* form = [] {
    auto* f = new TForm1;
    f->RunTimer->stop();
    f->Sectimer->stop();
    f->show();
    ClearMemory();
    LoadImageFile(QUORB_MIX_IMAGE, kFirmwareBase);
    ResetCpu();
    f->sbSpeed->setValue(kSliderMinimum);
    StopHistory();  // a window keeps one from its start
    return f;
  }();
  return *form;
}

void ChangeEveryCell() {
  for (std::uint16_t& cell : videoCells) cell = static_cast<std::uint16_t>(cell ^ 0x101);
}

void TopOfSliderAllCellsChanged(benchmark::State& state) {
  TForm1& form = Window();
  for (auto _ : state) {
    ChangeEveryCell();
    form.RunTimerTimer();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(TopOfSliderAllCellsChanged)->Unit(benchmark::kMicrosecond);

void TopOfSliderNoCellChanged(benchmark::State& state) {
  TForm1& form = Window();
  for (auto _ : state) {
    form.RunTimerTimer();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(TopOfSliderNoCellChanged)->Unit(benchmark::kMicrosecond);

// Time travel's cost in the window's own tick (host/travel/History.h, panel/TimeTravel.h).
void RecordedOrNot(benchmark::State& state, bool recorded) {
  TForm1& form = Window();
  const int position = form.sbSpeed->value();
  form.sbSpeed->setValue(static_cast<int>(state.range(0)));
  if (recorded) StartHistory();
  for (auto _ : state) {
    form.RunTimerTimer();
    QCoreApplication::processEvents();
  }
  StopHistory();
  form.sbSpeed->setValue(position);
}

void Recorded(benchmark::State& state) {
  RecordedOrNot(state, true);
}
BENCHMARK(Recorded)->Arg(kSliderStart)->Arg(kSliderMinimum)->Unit(benchmark::kMicrosecond);

void NotRecorded(benchmark::State& state) {
  RecordedOrNot(state, false);
}
BENCHMARK(NotRecorded)->Arg(kSliderStart)->Arg(kSliderMinimum)->Unit(benchmark::kMicrosecond);

void RegistersAndScreenOnly(benchmark::State& state) {
  TForm1& form = Window();
  for (auto _ : state) {
    ChangeEveryCell();
    form.ShowRegisters();
    RefreshScreen();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(RegistersAndScreenOnly)->Unit(benchmark::kMicrosecond);

void RegistersChanged(benchmark::State& state) {
  TForm1& form = Window();
  for (auto _ : state) {
    CpuRecord& s = CpuState;
    for (std::int32_t* field : {&s.a, &s.b, &s.c}) *field = (*field + 1) & 0xFF;
    for (std::int32_t* field :
         {&s.hl, &s.de, &s.altAF, &s.altBC, &s.altDE, &s.altHL, &s.ix, &s.iy, &s.sp, &s.pc}) {
      *field = (*field + 1) & 0xFFFF;
    }
    s.flagC ^= 1;
    form.ShowRegisters();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(RegistersChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The window loads .\rom.bin and .\code.bin at creation: start it beside the demo's images.
  if (::chdir(QUORB_DEMO_DIR) != 0) return 1;
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
