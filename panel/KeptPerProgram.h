// What the debugger keeps for each program: parts of its state (the breakpoints, watchpoints
// and logpoints, the debugger's pane arrangement, and any other part that joins with
// KeepPerProgram) saved in the settings under the program's images, by path, and put back
// when those images are loaded again.
//
// The window calls ProgramImagesLoaded after every load of the images: when they are other
// images than before, the parts of the program left are saved and those of the program
// loaded put back (a part with nothing kept is cleared, coming from another program, and
// left as it is at the window's first load); the same images again (a Reset) change
// nothing. LeaveProgram saves them and forgets which program is loaded (the window closing).
// ForgetProgram drops what is kept for the images loaded now and clears every part.
#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <string>

struct KeptPart {
  std::function<QVariant()> save;                // the part's state now
  std::function<void(const QVariant&)> restore;  // put back what save gave
  std::function<void()> clear;                   // as a program with nothing kept has it
};

// A part joins (or, with the same name, replaces the part of that name) or leaves.
void KeepPerProgram(const QString& name, KeptPart part);
void StopKeeping(const QString& name);

// The key of a program: its two images' paths made absolute.
QString ProgramKey(const std::string& rom, const std::string& program);

void ProgramImagesLoaded(const QString& key);
void LeaveProgram();
void ForgetProgram();

// What is kept of a part for the images loaded now; an invalid QVariant for nothing.
QVariant KeptForProgram(const QString& name);

// The points as a settings value, and put back: every breakpoint, watchpoint and logpoint
// with its range, condition, hit count, message and whether it is on.
QVariant SavePoints();
void RestorePoints(const QVariant& kept);
