#include "platform/inifile_write.h"

#include "platform/inifile_text.h"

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

    return ApplyProfileWrite(IniFile::FromBytes(*bytes), section, key, value);
}

std::optional<std::string> ApplyProfileWrite(const IniFile& file, std::string_view section,
                                             std::string_view key, std::string_view value) {
    const std::string_view sectionName = TrimLeft(section);
    const std::string_view keyName = TrimLeft(key);
    const std::string_view newValue = TrimLeft(value);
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
    std::string edited;
    const IniFile::Section* found = file.FindSection(sectionName);
    const IniFile::Entry* entry = found == nullptr ? nullptr : file.FindEntry(*found, keyName);
    if (entry != nullptr && entry->HasValue()) {
        const std::size_t valueBegin = offset(entry->Value().data());
        const std::size_t end = lineEnd(entry->key.data());
        if (text.substr(valueBegin, end - valueBegin) == newValue) {
            return std::nullopt;
        }
        edited.assign(text.substr(0, valueBegin));
        edited += newValue;
        edited += text.substr(end);
    } else if (entry != nullptr) {
        edited.assign(text.substr(0, offset(entry->key.data())));
        edited += std::string(entry->key) + "=" + std::string(newValue);
        edited += text.substr(lineEnd(entry->key.data()));
    } else if (found != nullptr && (found->isNamed || !found->entries.empty())) {
        // After the last non-empty line of the section: its last entry, or its header.
        const std::size_t end = lineEnd(found->entries.empty() ? found->name.data()
                                                               : found->entries.back().key.data());
        edited.assign(text.substr(0, end));
        edited += kCrLf;
        edited += std::string(keyName) + "=" + std::string(newValue);
        edited += text.substr(end);
    } else if (found != nullptr) {
        // The section "" is the unnamed one before the first header, even while it has no
        // entries: a "[]" header further down would never be read.
        edited = std::string(keyName) + "=" + std::string(newValue) + kCrLf;
        edited += text;
    } else {
        edited.assign(text);
        if (!edited.empty() && edited.back() != '\n' && edited.back() != '\r') {
            edited += kCrLf;
        }
        edited += "[" + std::string(sectionName) + "]" + kCrLf;
        edited += std::string(keyName) + "=" + std::string(newValue) + kCrLf;
    }
    return Encode(file.GetEncoding(), edited);
}

}  // namespace platform
