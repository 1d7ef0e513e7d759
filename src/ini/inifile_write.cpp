#include "ini/inifile_write.h"

#include "ini/inifile_text.h"

#include <algorithm>
#include <vector>

namespace platform {

using namespace ini;

std::optional<std::string> ApplyProfileWrite(std::optional<std::string_view> bytes,
                                             std::string_view section, std::string_view key,
                                             std::string_view value) {
    // A name is found trimmed, but a name that is created keeps its trailing blanks, as
    // the Windows side writes it; they are trimmed again whenever it is read.
    const std::string_view sectionName = TrimLeft(section);
    const std::string_view keyName = TrimLeft(key);
    const std::string_view newValue = TrimLeft(value);
    if (!bytes) {
        std::string created;
        if (!sectionName.empty()) {
            created = "[" + std::string(sectionName) + "]" + kCrLf;
        }
        created += std::string(keyName) + "=" + std::string(newValue) + kCrLf;
        return created;
    }

    const IniFile file = IniFile::FromBytes(*bytes);
    const ProfileKeyValue write{key, value};
    return ApplyProfileWrites(file, section, std::span<const ProfileKeyValue>(&write, 1), kCrLf,
                              *bytes);
}

std::optional<std::string> ApplyProfileWrite(const IniFile& file, std::string_view section,
                                             std::string_view key, std::string_view value) {
    const ProfileKeyValue write{key, value};
    return ApplyProfileWrites(file, section, std::span<const ProfileKeyValue>(&write, 1), kCrLf);
}

std::string_view LineEndOf(std::string_view text) {
    const std::size_t at = text.find_first_of("\r\n");
    if (at == std::string_view::npos) {
        return kCrLf;
    }
    if (text[at] == '\n') {
        return "\n";
    }
    return at + 1 < text.size() && text[at + 1] == '\n' ? kCrLf : "\r";
}

std::optional<std::string> ApplyProfileWrites(const IniFile& file, std::string_view section,
                                              std::span<const ProfileKeyValue> writes,
                                              std::string_view newLine,
                                              std::string_view original) {
    const std::string_view sectionName = TrimLeft(section);
    const std::string_view text = file.Text();
    const CharText chars(file.m_codePage);
    // Where the line that holds `at` ends (before its line break).
    const auto lineEnd = [&](const char* at) {
        std::size_t end = static_cast<std::size_t>(at - text.data());
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            end = chars.Next(text, end);
        }
        return end;
    };
    const auto offset = [&](const char* at) { return static_cast<std::size_t>(at - text.data()); };
    // Bytes [begin, end) of the text give way to `bytes`; in text order, an insertion at
    // the end of an edited line after that line's edit.
    struct Splice {
        std::size_t begin, end;
        std::string bytes;
    };
    std::vector<Splice> splices;
    const auto inTextOrder = [&splices] {
        std::stable_sort(splices.begin(), splices.end(),
                         [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
    };
    std::vector<std::string_view> keys;
    for (const ProfileKeyValue& write : writes) {
        keys.push_back(TrimLeft(write.key));
    }
    const IniFile::SectionLookup target = file.LookUpSection(sectionName, keys);
    // The keys the section does not have, one line each, in the order given.
    std::string added;
    for (std::size_t w = 0; w < writes.size(); ++w) {
        const std::string_view keyName = TrimLeft(writes[w].key);
        const std::string_view newValue = TrimLeft(writes[w].value);
        const std::optional<IniFile::Entry>& entry = target.entries[w];
        if (entry && entry->HasValue()) {
            const std::size_t valueBegin = offset(entry->Value().data());
            const std::size_t end = lineEnd(entry->key.data());
            if (text.substr(valueBegin, end - valueBegin) != newValue) {
                splices.push_back({valueBegin, end, std::string(newValue)});
            }
        } else if (entry) {
            splices.push_back({offset(entry->key.data()), lineEnd(entry->key.data()),
                               std::string(entry->key) + "=" + std::string(newValue)});
        } else {
            added += std::string(keyName) + "=" + std::string(newValue);
            added += newLine;
        }
    }
    inTextOrder();
    if (!added.empty()) {
        if (target.found && (target.isNamed || target.last)) {
            // After the last non-empty line of the section: its last entry, or its header.
            const std::size_t end = lineEnd(target.last ? target.last->key.data() : target.name.data());
            added.resize(added.size() - newLine.size());
            splices.push_back({end, end, std::string(newLine) + added});
            inTextOrder();
        } else if (target.found) {
            // The section "" is the unnamed one before the first header, even while it has
            // no entries: a "[]" header further down would never be read.
            splices.insert(splices.begin(), Splice{0, 0, std::move(added)});
        } else {
            std::string tail;
            if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
                tail += newLine;
            }
            tail += "[" + std::string(sectionName) + "]";
            tail += newLine;
            tail += added;
            splices.push_back({text.size(), text.size(), std::move(tail)});
        }
    }
    if (splices.empty()) {
        return std::nullopt;
    }
    const bool utf16 = file.GetEncoding() == IniFile::Encoding::utf16le ||
                       file.GetEncoding() == IniFile::Encoding::utf16be;
    if (utf16 && original.size() >= 2) {
        std::vector<TextSplice> parts;
        for (const Splice& splice : splices) {
            parts.push_back({splice.begin, splice.end, splice.bytes});
        }
        return SpliceUtf16(original, parts);
    }
    std::size_t size = text.size();
    for (const Splice& splice : splices) {
        size += splice.bytes.size() - (splice.end - splice.begin);
    }
    std::string edited;
    edited.reserve(size);
    std::size_t at = 0;
    for (const Splice& splice : splices) {
        edited += text.substr(at, splice.begin - at);
        edited += splice.bytes;
        at = splice.end;
    }
    edited += text.substr(at);
    return Encode(file.GetEncoding(), std::move(edited));
}

}  // namespace platform
