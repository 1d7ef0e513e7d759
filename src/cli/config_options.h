// --config and --encoding of a command, as the parser gave them, for what
// frontend/common.h does with them.
#pragma once

#include <string_view>

#include "cli/options.h"
#include "text/utf8.h"

class DdrConfig;

// ParseEncodingOption with the --encoding of `options`.
int EncodingOption(std::string_view command, const ParsedOptions& options,
                   NameEncoding& encoding);

// LoadConfig with the --config and --encoding of `options`.
int LoadConfig(std::string_view command, const ParsedOptions& options, DdrConfig& config,
               bool loadTable, bool optional = false);
