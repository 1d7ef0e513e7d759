#include "ddr/setupdiff.h"

#include <cstdio>

#include "text/utf8.h"

namespace {

constexpr char kNameKey[] = "DDR_NAME";

std::string Hex32(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

std::string QuotedName(const std::string& utf8) {
    return utf8.empty() ? std::string("(no name)") : "\"" + utf8 + "\"";
}

}  // namespace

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

SetUpTable LoadedSetUps() {
    SetUpTable table;
    for (int i = 0; i < MAX_DDR_CONFIG; ++i) {
        SetUpRecord& record = table[static_cast<std::size_t>(i)];
        record.name = g_DdrInfo[i].szName;
        for (int k = 0; k < DDR_REG_COUNT; ++k) {
            record.regs[static_cast<std::size_t>(k)] = g_DdrInfo[i].dwReg[k];
        }
    }
    return table;
}

SetUpTable ReadSetUps(const platform::IniFile& file) {
    SetUpTable table;
    char name[DDR_NAME_SIZE];
    for (std::size_t i = 0; i < table.size(); ++i) {
        const platform::IniFile::Section* section = file.FindSection(g_pszDdrSections[i]);
        SetUpRecord& record = table[i];
        file.GetString(section, kNameKey, "", name, DDR_NAME_SIZE);
        record.name = name;
        for (std::size_t k = 0; k < record.regs.size(); ++k) {
            record.regs[k] = file.GetInt(section, g_pszDdrRegKeys[k], 0);
        }
    }
    return table;
}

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
        if (before.IsEmpty()) {
            change.kind = SetUpChangeKind::added;
        } else if (after.IsEmpty()) {
            change.kind = SetUpChangeKind::removed;
        } else if (before.name != after.name) {
            change.kind = SetUpChangeKind::renamed;
        }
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
            break;
    }
    return "changed";
}

std::string FormatSetUpChanges(const std::vector<SetUpChange>& changes, const NameToUtf8& oldNames,
                               const NameToUtf8& newNames) {
    std::string out;
    for (const SetUpChange& change : changes) {
        out += g_pszDdrSections[static_cast<std::size_t>(change.index)];
        out += ": ";
        out += SetUpChangeWord(change.kind);
        out += ' ';
        const std::string oldName = oldNames(change.oldName), newName = newNames(change.newName);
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
                if (oldName == newName) {
                    out += " (the same text in another encoding)";
                }
                break;
        }
        out += '\n';
        for (const RegisterChange& reg : change.registers) {
            out += "  ";
            out += g_pszDdrRegKeys[static_cast<std::size_t>(reg.key)];
            out += ' ' + Hex32(reg.oldValue) + " -> " + Hex32(reg.newValue) + '\n';
        }
    }
    return out;
}

std::string FormatSetUpChangesJson(const std::vector<SetUpChange>& changes,
                                   std::string_view oldLabel, std::string_view newLabel,
                                   const NameToUtf8& oldNames, const NameToUtf8& newNames) {
    std::string json = "{\"old\": \"" + JsonEscape(oldLabel) + "\", \"new\": \"" +
                       JsonEscape(newLabel) + "\", \"changes\": [";
    for (std::size_t n = 0; n < changes.size(); ++n) {
        const SetUpChange& change = changes[n];
        json += n == 0 ? "{" : ", {";
        json += "\"section\": \"";
        json += g_pszDdrSections[static_cast<std::size_t>(change.index)];
        json += "\", \"change\": \"";
        json += SetUpChangeWord(change.kind);
        const std::string oldName = oldNames(change.oldName), newName = newNames(change.newName);
        json += "\", \"oldName\": \"" + JsonEscape(oldName) + "\", \"newName\": \"" +
                JsonEscape(newName) + "\"";
        // A rename whose names read the same: the same text in another encoding.
        if (change.kind == SetUpChangeKind::renamed) {
            json += std::string(", \"encodingOnly\": ") + (oldName == newName ? "true" : "false");
        }
        json += ", \"registers\": [";
        // Values are JSON numbers, as show and read give them.
        for (std::size_t r = 0; r < change.registers.size(); ++r) {
            const RegisterChange& reg = change.registers[r];
            json += r == 0 ? "{\"key\": \"" : ", {\"key\": \"";
            json += g_pszDdrRegKeys[static_cast<std::size_t>(reg.key)];
            json += "\", \"old\": " + std::to_string(reg.oldValue) +
                    ", \"new\": " + std::to_string(reg.newValue) + "}";
        }
        json += "]}";
    }
    json += "]}\n";
    return json;
}
