#pragma once
// SIGTERM, SIGINT and SIGHUP as a request to close the window: a desktop
// logout, a terminal's Ctrl+C or a hang-up asks the game to end as its close
// button does, so the exit hooks run and the saves are made. The handler only
// notes the signal and puts the default action back for all three, so a
// second one ends the process at once; the display hands the note to the frame
// loop as a close request. A signal the process was started with ignored
// (nohup) stays ignored.

// Installs the handlers; later calls do nothing.
void InstallCloseSignals();

// The signal noted since the last call, which is forgotten, or 0.
int TakeCloseSignal();

// "SIGTERM", "SIGINT" or "SIGHUP".
const char* CloseSignalName(int signal);
