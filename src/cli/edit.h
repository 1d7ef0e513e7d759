// The edit behind set and import: one set-up of a DDR configuration file rewritten key
// by key, judged by what the loader reads from the result.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ddr/ddrinfo.h"

class DdrConfig;

// What one set-up is to read after an edit: the name and the registers that are given.
struct SetUpRequest {
    std::optional<std::string> name;  // as the file is to hold it
    std::array<std::optional<std::uint32_t>, DDR_REG_COUNT> values;
    std::array<std::string, DDR_REG_COUNT> texts;  // each given value as it is written
};


// Writes `request` into the section of record `index` of the file `config` has read,
// all keys in one pass with the profile writer's rules, so every other byte stays; lines
// that are added end as the file's own lines do. The file is read again under an edit
// lock held until the end (platform::FileEdit); the record edited must read as it did
// when the set-up was found. Before the file is touched, the new content is read as the
// loader reads it: it must give the request for that set-up and the old records for all
// others. The file is then replaced whole, only while it is still the file read, and
// read back; the old content is never put back over content another program wrote. When
// another program changed the file after it was read, the edit is made again on what it
// holds then (a few times). A file with more than one name (hard link) is refused unless
// `force`, which replaces it at this name and leaves the old file to the others.
// Prints the file's name and the changes as diff does once they are made (with
// `dryRun` only that). Returns EXIT_OK or EXIT_FAILED.
// The file `config` has read is released (DdrConfig::ReleaseFile) once the edit has read
// it again under its lock.
int WriteSetUpRequest(DdrConfig& config, int index, const SetUpRequest& request, bool dryRun,
                      bool force);
