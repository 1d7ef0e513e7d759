// What brantel prints besides its results: notes and warnings on standard error (silenced
// by -q/--quiet; errors never are), and the check that standard output really took every
// byte before the exit code says so.
#pragma once

#include <string>
#include <string_view>

#include "text/utf8.h"

// -q/--quiet: from now on Note prints nothing.
void SetQuiet(bool quiet);
bool IsQuiet();

// "brantel: TEXT" on standard error unless quiet; for warnings and notes, not for errors.
void Note(const Utf8Text& text);

// Flushes and closes standard output. When that or an earlier write to it failed (a full
// disk; a closed pipe when SIGPIPE is ignored, which else ends the process), reports it on
// standard error and returns the exit code set by SetOutputFailureExitCode (EXIT_FAILED
// unless set); else returns `exitCode`.
int FinishOutput(int exitCode);

// The exit code FinishOutput gives when standard output failed: for commands whose exit
// code 1 has a meaning of its own (diff: the files differ; check: findings), the one they
// give for trouble.
void SetOutputFailureExitCode(int exitCode);
