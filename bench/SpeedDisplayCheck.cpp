// How the running window behaves over real time: the window as the program starts it (both
// timers, the bundled demo), on Qt's offscreen platform, for a number of seconds at a given
// slider position. Prints every lSpeed reading and the whole program's CPU share while it ran.
//
//   speed_display_check [SECONDS [SLIDER_POSITION]]   defaults: 10 s at the start position
//
// On an idle host the readings should be the nominal speed (3.00 MHz at 170000, 19.90 MHz at
// 1000) within 1%; a busy host delivers fewer ticks and the figure drops below it.
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/examine/PanelSettings.h"
#include "panel/Form1.h"

namespace {

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
  const int position = argc > 2 ? std::atoi(argv[2]) : kSliderStart;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (::chdir(QUORB_DEMO_DIR) != 0) return 1;
  QApplication app(argc, argv);
  TForm1 form;
  form.sbSpeed->setValue(position);
  form.show();

  // The first reading covers the start-up second; measure from it on.
  int readings = 0;
  double cpuAtFirst = 0;
  auto wallAtFirst = std::chrono::steady_clock::now();
  QObject::connect(form.Sectimer, &QTimer::timeout, [&] {
    const std::string text = form.lSpeed->text().toStdString();
    if (readings == 0) {
      cpuAtFirst = CpuSeconds();
      wallAtFirst = std::chrono::steady_clock::now();
    }
    std::printf("reading %2d: \"%s\"\n", readings, text.c_str());
    if (++readings > seconds) app.quit();
  });
  app.exec();

  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtFirst).count();
  const double cpu = CpuSeconds() - cpuAtFirst;
  std::printf("slider %d: CPU %.3f s in %.3f s, %.2f%% of one core\n", position, cpu, wall,
              100.0 * cpu / wall);
  return 0;
}
