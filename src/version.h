// The version of both products; the Windows version block is fed from here too.
#pragma once

#define BRANTEL_VERSION_MAJOR 1
#define BRANTEL_VERSION_MINOR 0
#define BRANTEL_VERSION_PATCH 0
#define BRANTEL_VERSION_STRING "1.0.0"
