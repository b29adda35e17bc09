// The main() of the window tests that need nothing set up before the QApplication.
#include "WindowTestSupport.h"

int main(int argc, char** argv) {
  return RunWindowTests(argc, argv);
}
