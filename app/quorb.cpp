// quorb: the emulator's window program. Initialises the toolkit, creates the main window
// (whose creation loads the images and resets the processor, and whose run timer starts the
// machine at the first tick) and runs the message loop until the window is closed.
#include <QApplication>

#include "panel/Form1.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  TForm1 form;
  form.show();
  return application.exec();
}
