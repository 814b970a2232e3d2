// TALM: storm-water sewer design by the rational method. Without arguments
// the input file name is asked for on the console; with arguments the input
// files named are designed one after the other.
#include "cli/talm_main.h"

int main(int argc, char** argv) { return talm::talmMain(argc, argv); }
