// lanyi-harvester: the command line. The window is another program.
#include "app/program.h"

int main(int argc, char** argv) { return lanyi::run_program(argc, argv, lanyi::exec_window_program); }
