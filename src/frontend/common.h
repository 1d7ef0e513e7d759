// What several commands share: the one set-up a SET-UP argument names, how a set-up and
// its names are shown, and the checks of a file or name that a command is to edit.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddr/setupdiff.h"
#include "text/utf8.h"

class DdrConfig;

// EXIT_OK when the code page of this system holds every argument of the process, else
// EXIT_USAGE after a message naming the first it cannot hold: its narrow form would name
// another file or write another name ('?' or a look-alike letter in its place).
int CheckArgumentsInCodePage(std::string_view command);

// The encoding the word given with --encoding names, in `encoding` (unchanged when
// `word` is nullopt: not given): EXIT_OK, or EXIT_USAGE after a message for a word that
// names no encoding.
int ParseEncodingOption(std::string_view command, const std::optional<std::string>& word,
                        NameEncoding& encoding);

// Loads the DDR configuration file of a command into `config`: `path`, the value of
// --config ("-": standard input), else the path remembered in the tool settings file
// (which must contain "ini", as for a batch run), read as the word of --encoding says
// (`encoding`; default auto); with
// `loadTable` its set-up table is loaded (config.Table()). Returns EXIT_OK, or after a
// message on standard error EXIT_USAGE (no file given or remembered, a bad --encoding) or
// EXIT_FAILED (DdrConfig::Open failed).
//
// With `optional`, no file given or remembered (or a remembered one without "ini") is
// no error: EXIT_OK with config.Loaded() false.
int LoadConfig(std::string_view command, const std::optional<std::string>& path,
               const std::optional<std::string>& encoding, DdrConfig& config, bool loadTable,
               bool optional = false);

// EXIT_OK when a write of record `index` reads the same on every machine (the readings
// of the file give it the same block, or --encoding chose the reading); else EXIT_FAILED
// after a message that names the set-up, the line that changes the reading, what each
// reading gives, and how to choose. For every command that writes a set-up.
int RequireOneReading(const DdrConfig& config, int index);

// The message of RequireOneReading's refusal (one line, without the program's name), or
// nullopt when it writes.
std::optional<Utf8Text> TwoReadingsRefusal(const DdrConfig& config, int index);

// For the commands that show set-ups: a warning (Note) for each record of `indices`
// whose block or section the readings of the file give differently, as RequireOneReading
// would refuse it.
void WarnTwoReadings(const DdrConfig& config, const std::vector<int>& indices);

// The same for every record of the table.
void WarnTwoReadings(const DdrConfig& config);

// Says that `setUp` names no set-up of the file; returns EXIT_FAILED.
int NoSuchSetUp(const DdrConfig& config, const std::string& setUp);

// The one record `setUp` names (see DdrConfig::FindSetUps) in `index`: EXIT_OK, or
// EXIT_FAILED after a message when it names none or, by a shared display name, more
// than one.
int FindOneSetUp(const DdrConfig& config, const std::string& setUp, int& index);

// "DDR_CONFIG_0003" or "DDR_CONFIG_0003 (Three)" for messages and text output (control
// bytes of the name escaped).
Utf8Text DescribeSetUp(const DdrConfig& config, int index);

// Names as the text output shows them: UTF-8, control bytes escaped.
NameToUtf8 NamesOf(const DdrConfig& config);

// Names as JSON strings hold them (JsonEscape escapes the rest).
NameToUtf8 JsonNamesOf(const DdrConfig& config);

// The file a command that edits the DDR configuration file writes: not standard input.
// EXIT_OK, or EXIT_USAGE after a message.
int CheckWritable(std::string_view command, const DdrConfig& config);

// The name given with --name (in UTF-8) as the file is to hold it; EXIT_OK or EXIT_USAGE
// after a message.
int RequestedName(std::string_view command, const DdrConfig& config, const std::string& given,
                  std::string& raw);
