#pragma once

#include "kit/export.h"

QUELLIX_EXPORT_BEGIN

// A module's table of another library's functions, its names listed once
// in an X-macro (see the modules' *_module_api.h): in the table each member
// has its function's own type, and the module fills it with the functions
// themselves, so the compiler checks every call on both sides.
#define QUELLIX_TABLE_MEMBER(name) decltype(&::name) name;
#define QUELLIX_TABLE_ENTRY(name) &::name,

/// The table: the version of the build that made it, then one member per
/// function of `list`.
#define QUELLIX_FUNCTION_TABLE(Table, list)                                                                           \
    struct Table {                                                                                                    \
        int version;                                                                                                  \
        list(QUELLIX_TABLE_MEMBER)                                                                                    \
    };

/// The module's side: the table filled with the functions, handed out by
/// the C function `entry`.
#define QUELLIX_FUNCTION_MODULE(Table, version, entry, list)                                                          \
    namespace {                                                                                                       \
    const Table table = {version, list(QUELLIX_TABLE_ENTRY)};                                                         \
    }                                                                                                                 \
    extern "C" QUELLIX_EXPORT const Table* entry() { return &table; }

QUELLIX_EXPORT_END
