// The version of Brantel, in this one place: --version, the Windows version blocks and
// (through CMake, which reads this file) the package and installer names take it from
// here. The numbers and the string must agree; CMake checks that they do. The copyright
// line is the one the Windows version blocks and the installer carry.
#pragma once

#define BRANTEL_VERSION_MAJOR 1
#define BRANTEL_VERSION_MINOR 0
#define BRANTEL_VERSION_PATCH 0
#define BRANTEL_VERSION_STRING "1.0.0"
#define BRANTEL_COPYRIGHT "Copyright 2026 The Brantel authors"
