// The program's entry: without arguments the dialogue, with arguments the
// command line and its batch run.
#pragma once

namespace talm {

// Everything main does; returns the exit status.
int talmMain(int argc, char** argv);

}  // namespace talm
