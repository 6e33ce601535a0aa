// Where each program starts. The system calls the platform layer's entry (main, or wmain on
// Windows: entry_posix.cpp, entry_win32.cpp), which makes the standard descriptors safe and
// gives the arguments as UTF-8, the form every name has inside the programs; then it calls the
// program's own main below. Each program defines both functions and links exactly one entry.
#pragma once

// The program's run on its arguments, argv[0] the program's name. Returns the exit status.
int program_main(int argc, char** argv);

// Called instead of program_main where the system gives the command line in a wider form
// (UTF-16 on Windows) and argument position (from 1) has no UTF-8 form. Prints the program's
// refusal and returns its exit status.
int program_refuse_argument(int position);
