// The table of DDR set-ups and its loader.
//
// A DDR configuration file names up to 256 set-ups in the sections DDR_CONFIG_0001 to
// DDR_CONFIG_0256; each has a display name (DDR_NAME) and sixteen register values. A
// DdrTable holds them: record i belongs to section i + 1. The loader returns the table
// it read; nothing here keeps a table of its own (the dialog keeps its g_DdrInfo).
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/utf8.h"

namespace platform {
class IniFile;
}

constexpr int MAX_DDR_CONFIG = 256;
constexpr int DDR_REG_COUNT = 16;
constexpr int DDR_NAME_SIZE = 1024;
constexpr int DDR_BLOCK_SIZE = 64;
// The register block is the sixteen values, four bytes each, and nothing else: a register
// added to the table grows the block with it.
static_assert(DDR_BLOCK_SIZE == 4 * DDR_REG_COUNT, "the block is four bytes per register");

// The key of a section's display name.
inline constexpr char DDR_NAME_KEY[] = "DDR_NAME";

// One set-up: the register values in register key order and the display name (ANSI
// code page, NUL-terminated, at most 1023 bytes; empty when the section or key is
// absent).
struct DDR_INFO {
    std::uint32_t dwReg[DDR_REG_COUNT];
    char szName[DDR_NAME_SIZE];
};

// The set-up table: MAX_DDR_CONFIG records, every one zero until a load fills it. A
// value: copying it copies every record; its records live apart from it, so a move is
// cheap. The records are made on the first write (a non-const access): until then every
// read gives a record of zeros, and making a table costs nothing.
class DdrTable {
public:
    DdrTable() = default;

    // Record `index`, 0 to MAX_DDR_CONFIG - 1 (not checked).
    DDR_INFO& operator[](int index) { return Writable()[static_cast<std::size_t>(index)]; }
    const DDR_INFO& operator[](int index) const { return Data()[static_cast<std::size_t>(index)]; }

    std::span<DDR_INFO, MAX_DDR_CONFIG> Records() {
        return std::span<DDR_INFO, MAX_DDR_CONFIG>(Writable(), MAX_DDR_CONFIG);
    }
    std::span<const DDR_INFO, MAX_DDR_CONFIG> Records() const {
        return std::span<const DDR_INFO, MAX_DDR_CONFIG>(Data(), MAX_DDR_CONFIG);
    }

private:
    DDR_INFO* Writable() {
        if (m_records.empty()) {
            m_records.resize(MAX_DDR_CONFIG);
        }
        return m_records.data();
    }
    const DDR_INFO* Data() const { return m_records.empty() ? kNone.data() : m_records.data(); }

    static inline const std::array<DDR_INFO, MAX_DDR_CONFIG> kNone{};
    std::vector<DDR_INFO> m_records;  // empty, or MAX_DDR_CONFIG records
};

// "DDR_CONFIG_0001" for index 0 up to "DDR_CONFIG_0256" for index 255.
extern const std::array<const char*, MAX_DDR_CONFIG> g_pszDdrSections;

// The register keys in the order of dwReg and of the register block.
extern const std::array<const char*, DDR_REG_COUNT> g_pszDdrRegKeys;

// The section name of record `index` and register key `k` as output takes them.
Utf8Text SectionName(int index);
Utf8Text RegisterKeyName(int k);

// The table of the file at `path`: all 256 sections read, 17 lookups per section
// through the profile reader: DDR_NAME into szName (1024-byte buffer, default ""), and
// each register key as an integer with default 0. A record whose section is missing is
// zero; a missing or unreadable file gives empty names and zero values, so there is no
// failure to report.
// POSIX reads the file once, in one pass; Windows asks the profile functions for every key.
DdrTable LoadDdrInfo(const std::string& path);

// The same 17 lookups per section answered by a file already read, so that what was
// checked and what is loaded are the same bytes: in one pass over its text when nothing
// has been looked up in it yet.
DdrTable LoadDdrInfo(const platform::IniFile& file);

// Records whose section a file has (bit i for record i): those a lookup finds.
using DdrSectionSet = std::bitset<MAX_DDR_CONFIG>;

// LoadDdrInfo(file), and the records whose section the file has into `present`, from the
// same pass over its text.
DdrTable LoadDdrInfo(const platform::IniFile& file, DdrSectionSet& present);

// The register block of a record: its sixteen values as unsigned 32-bit little-endian
// integers in register key order, nothing else.
void EncodeRegisterBlock(const DDR_INFO& info, unsigned char (&block)[DDR_BLOCK_SIZE]);

// The register block of record `index` of `table`, as 64 bytes.
std::string BlockOf(const DdrTable& table, int index);

// The values of a register block, the inverse of EncodeRegisterBlock.
void DecodeRegisterBlock(const unsigned char (&block)[DDR_BLOCK_SIZE],
                         std::uint32_t (&values)[DDR_REG_COUNT]);

// The records of `table` whose display name is `name`, byte for byte, in table order:
// the set-ups a choice by name writes.
std::vector<int> RecordsNamed(const DdrTable& table, std::string_view name);

// Table index of the section named exactly (case-sensitively) `section`, or -1.
int FindDdrSection(const std::string& section);
