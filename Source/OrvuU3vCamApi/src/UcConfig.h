// The camera library's configuration keys: its own log line and the stream stop choice.
#pragma once

// Reads the configuration file; starts the own log when a line asks for it and picks
// the stream stop sequence. Runs at the start of every UC_Sys_Initialize.
void SetU3vCamDebugLog();
// Writes out and stops a log that the configuration started.
void CloseU3vCamDebugLog();
// True: the stream stop writes the abort command first (the default).
bool GetStrmStopUsingAbortAcquisition();
