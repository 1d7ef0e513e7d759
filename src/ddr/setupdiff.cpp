#include "ddr/setupdiff.h"

#include <cstdio>
#include <span>
#include <vector>

#include "text/hex.h"
#include "text/utf8.h"

namespace {

// The placeholder has no quotes, so a set-up really named (no name) still looks different from one
// without a name.
Utf8Text QuotedName(const Utf8Text& utf8) {
    return utf8.empty() ? Utf8Text("(no name)") : "\"" + utf8 + "\"";
}

}  // namespace

// Registers count as well as the name: a record without a name but with one nonzero register is
// not empty, so giving it a name later is a rename and not an addition.
bool SetUpRecord::IsEmpty() const {
    if (!name.empty()) {
        return false;
    }
    for (const std::uint32_t value : regs) {
        if (value != 0) {
            return false;
        }
    }
    return true;
}

namespace {

SetUpTable TableOf(std::span<const DDR_INFO, MAX_DDR_CONFIG> records) {
    SetUpTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SetUpRecord& record = table[i];
        // The name is taken as a C string and ends at its first NUL; bytes behind that in the
        // buffer take no part in the comparison.
        record.name = records[i].szName;
        for (std::size_t k = 0; k < record.regs.size(); ++k) {
            record.regs[k] = records[i].dwReg[k];
        }
    }
    return table;
}

}  // namespace

SetUpTable SetUpsOf(const DdrTable& table) {
    return TableOf(table.Records());
}

SetUpTable ReadSetUps(const platform::IniFile& file) {
    return SetUpsOf(LoadDdrInfo(file));
}

// Records are matched by position alone. A set-up moved from one section to an empty one therefore
// shows as one removed and one added, not as a move.
std::vector<SetUpChange> DiffSetUps(const SetUpTable& oldTable, const SetUpTable& newTable) {
    std::vector<SetUpChange> changes;
    for (std::size_t i = 0; i < oldTable.size(); ++i) {
        const SetUpRecord& before = oldTable[i];
        const SetUpRecord& after = newTable[i];
        if (before == after) {
            continue;
        }
        SetUpChange change{
            static_cast<int>(i), SetUpChangeKind::changed, before.name, after.name, {}};
        // Equal records were skipped above, so at most one side can be empty here and the order of
        // these two tests does not matter. They must come before the name test, though, or adding
        // a named set-up would count as a rename. What falls through has equal names and keeps
        // `changed`, with at least one register that differs.
        if (before.IsEmpty()) {
            change.kind = SetUpChangeKind::added;
        } else if (after.IsEmpty()) {
            change.kind = SetUpChangeKind::removed;
        } else if (before.name != after.name) {
            change.kind = SetUpChangeKind::renamed;
        }
        // Registers are compared for every kind. An added set-up lists its nonzero values as
        // changes from 0, a removed one as changes to 0, and a pure rename leaves the list empty.
        for (std::size_t k = 0; k < before.regs.size(); ++k) {
            if (before.regs[k] != after.regs[k]) {
                change.registers.push_back({static_cast<int>(k), before.regs[k], after.regs[k]});
            }
        }
        changes.push_back(std::move(change));
    }
    return changes;
}

const char* SetUpChangeWord(SetUpChangeKind kind) {
    switch (kind) {
        case SetUpChangeKind::added:
            return "added";
        case SetUpChangeKind::removed:
            return "removed";
        case SetUpChangeKind::renamed:
            return "renamed";
        case SetUpChangeKind::changed:
            // Leaves the switch for the return below, which gives the function a result on every
            // path. Without a default label, a compiler can warn when a new kind is not handled
            // here.
            break;
    }
    return "changed";
}

Utf8Text FormatSetUpChanges(const std::vector<SetUpChange>& changes, const NameToUtf8& oldNames,
                            const NameToUtf8& newNames) {
    Utf8Text out;
    for (const SetUpChange& change : changes) {
        out += Utf8Text::Ascii(g_pszDdrSections[static_cast<std::size_t>(change.index)]);
        out += ": ";
        out += Utf8Text::Ascii(SetUpChangeWord(change.kind));
        out += " ";
        // Each side has its own converter because the two files may use different encodings.
        const Utf8Text oldName = oldNames(change.oldName), newName = newNames(change.newName);
        switch (change.kind) {
            case SetUpChangeKind::added:
                out += QuotedName(newName);
                break;
            case SetUpChangeKind::removed:
            case SetUpChangeKind::changed:
                out += QuotedName(oldName);
                break;
            case SetUpChangeKind::renamed:
                out += QuotedName(oldName) + " -> " + QuotedName(newName);
                // The kind was chosen on the raw bytes, this test is on the converted text. One
                // word stored as GBK in the old file and as UTF-8 in the new one is a rename whose
                // two sides read the same.
                if (oldName == newName) {
                    out += " (the same text in another encoding)";
                }
                break;
        }
        out += "\n";
        for (const RegisterChange& reg : change.registers) {
            out += "  " + Utf8Text::Ascii(g_pszDdrRegKeys[static_cast<std::size_t>(reg.key)]) + " " +
                   Hex32(reg.oldValue) + " -> " + Hex32(reg.newValue) + "\n";
        }
    }
    return out;
}

Utf8Text FormatSetUpChangesJson(const std::vector<SetUpChange>& changes, std::string_view oldFile,
                                std::string_view newFile, const NameToUtf8& oldNames,
                                const NameToUtf8& newNames) {
    Utf8Text json = "{\"old\": \"" + JsonFileName(oldFile) + "\", \"new\": \"" +
                    JsonFileName(newFile) + "\", \"changes\": [";
    for (std::size_t n = 0; n < changes.size(); ++n) {
        const SetUpChange& change = changes[n];
        json += n == 0 ? Utf8Text("{") : Utf8Text(", {");
        const Utf8Text oldName = oldNames(change.oldName), newName = newNames(change.newName);
        json += "\"section\": \"" +
                Utf8Text::Ascii(g_pszDdrSections[static_cast<std::size_t>(change.index)]) +
                "\", \"change\": \"" + Utf8Text::Ascii(SetUpChangeWord(change.kind)) +
                "\", \"oldName\": \"" + JsonEscape(oldName) + "\", \"newName\": \"" +
                JsonEscape(newName) + "\"";
        // A rename whose names read the same: the same text in another encoding.
        if (change.kind == SetUpChangeKind::renamed) {
            json += ", \"encodingOnly\": " +
                    (oldName == newName ? Utf8Text("true") : Utf8Text("false"));
        }
        json += ", \"registers\": [";
        // Values are JSON numbers, as show and read give them.
        for (std::size_t r = 0; r < change.registers.size(); ++r) {
            const RegisterChange& reg = change.registers[r];
            json += (r == 0 ? Utf8Text("{\"key\": \"") : Utf8Text(", {\"key\": \"")) +
                    Utf8Text::Ascii(g_pszDdrRegKeys[static_cast<std::size_t>(reg.key)]) +
                    "\", \"old\": " + Utf8Text::Number(reg.oldValue) +
                    ", \"new\": " + Utf8Text::Number(reg.newValue) + "}";
        }
        json += "]}";
    }
    json += "]}\n";
    return json;
}
