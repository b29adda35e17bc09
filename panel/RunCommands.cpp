#include "panel/RunCommands.h"

#include <QTimer>

#include "core/CpuState.h"
#include "host/debug/BreakpointRunner.h"
#include "panel/Form1.h"

void StepOver(TForm1& form) {
  if (form.RunTimer->isActive()) form.btnRunClick();  // pause first, as Step does
  const int after = StepOverAddress(CpuState.pc);
  if (after < 0) {
    form.btnStepClick();
  } else {
    RunUntil(form, after);
  }
}

void RunUntil(TForm1& form, int address) {
  SetStopAddress(address);
  if (!form.RunTimer->isActive()) form.btnRunClick();
}

void StepOut(TForm1& form) {
  if (form.RunTimer->isActive()) form.btnRunClick();  // pause first: a pause cancels a step out
  ::StepOut();
  form.btnRunClick();
}
