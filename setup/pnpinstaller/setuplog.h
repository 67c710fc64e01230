// pnpinstaller's setup log: a text file that every run appends to, written
// from the custom-action thread and the worker thread alike. With no log
// open, every line goes to the debugger output instead. Null texts do
// nothing.
#pragma once

#include <windows.h>

void LogOpen(const char *fileName);
void LogText(const char *text);
// text, then " -Success\n" or " -FAIL\n".
void LogResult(BOOL ok, const char *text);
// "%d - %s"
void LogNumber(const char *text, int n);
// "  %s\t"
void LogIndented(const char *text);
void LogClose();
