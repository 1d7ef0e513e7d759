// The set-up table as the loader reads it, and what differs between two such tables.
//
// Two DDR configuration files are the same when the loader reads the same 256 records
// from them: the same display name bytes and the same sixteen values in every record.
// How the text says it (order of sections, 16 or 0x10, comments, a second copy of a
// section that is never read) makes no difference.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ddr/ddrinfo.h"
#include "ini/inifile.h"
#include "text/utf8.h"

// One record as the loader reads it.
struct SetUpRecord {
    std::string name;  // DDR_NAME as the file holds it, at most 1023 bytes
    std::array<std::uint32_t, DDR_REG_COUNT> regs{};

    // True for what a missing section reads as: no name and sixteen zeros.
    bool IsEmpty() const;
    bool operator==(const SetUpRecord&) const = default;
};

using SetUpTable = std::array<SetUpRecord, MAX_DDR_CONFIG>;

// The records of `table`.
SetUpTable SetUpsOf(const DdrTable& table);

// The records LoadDdrInfo reads from a file with these contents (the same look-ups in
// the same pass).
SetUpTable ReadSetUps(const platform::IniFile& file);

enum class SetUpChangeKind {
    added,    // the old record was empty, the new one is not
    removed,  // the new record is empty, the old one was not
    renamed,  // both hold something and the names differ (registers may differ too)
    changed,  // same name, some register differs
};

struct RegisterChange {
    int key;  // index into g_pszDdrRegKeys
    std::uint32_t oldValue, newValue;
};

struct SetUpChange {
    int index;  // table index: section index + 1
    SetUpChangeKind kind;
    std::string oldName, newName;           // as the files hold them
    std::vector<RegisterChange> registers;  // in block order
};

// Every record that differs, in table order; empty when the tables are equal.
std::vector<SetUpChange> DiffSetUps(const SetUpTable& oldTable, const SetUpTable& newTable);

// Turns a name as a file holds it into UTF-8 for output.
using NameToUtf8 = std::function<Utf8Text(std::string_view)>;

// The changes as lines of text, one block per set-up:
//   DDR_CONFIG_0003: renamed "Old" -> "New"
//     DDR_MODE 0x00000010 -> 0x00000020
// The kinds read "added", "removed", "renamed" and "changed"; an empty name is shown as
// (no name). A rename whose names differ only in their bytes (the same text in another
// encoding) says so.
Utf8Text FormatSetUpChanges(const std::vector<SetUpChange>& changes, const NameToUtf8& oldNames,
                            const NameToUtf8& newNames);

// The changes as one JSON object:
//   {"old": OLD, "new": NEW, "changes": [{"section": "DDR_CONFIG_0003", "change": "renamed",
//    "oldName": "Old", "newName": "New", "encodingOnly": false, "registers": [{"key":
//    "DDR_MODE", "old": 16, "new": 32}]}]}
// followed by a line break. Values are numbers; "encodingOnly" (in renamed changes only)
// is true when both names read the same: the same text in another encoding.
// OLD and NEW are the file names `oldFile` and `newFile` as the system gives them, every
// byte kept (JsonFileName).
Utf8Text FormatSetUpChangesJson(const std::vector<SetUpChange>& changes, std::string_view oldFile,
                                std::string_view newFile, const NameToUtf8& oldNames,
                                const NameToUtf8& newNames);

// "added", "removed", "renamed" or "changed".
const char* SetUpChangeWord(SetUpChangeKind kind);
