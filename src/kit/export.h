#pragma once

// The program's libraries are built with hidden symbols: only what a header
// declares is seen by the other libraries, the executables and the tests.
// Every header of src/ wraps its declarations in this pair; a single symbol
// that must be found at run time (a module's entry point) is marked with
// QUELLIX_EXPORT. Inline functions stay hidden in each library (their
// static locals do not), which is what keeps the tables small.
#define QUELLIX_EXPORT __attribute__((visibility("default")))
#define QUELLIX_EXPORT_BEGIN _Pragma("GCC visibility push(default)")
#define QUELLIX_EXPORT_END _Pragma("GCC visibility pop")
