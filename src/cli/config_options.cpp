#include "cli/config_options.h"

#include "frontend/common.h"

int EncodingOption(std::string_view command, const ParsedOptions& options,
                   NameEncoding& encoding) {
    return ParseEncodingOption(command, options.encoding, encoding);
}

int LoadConfig(std::string_view command, const ParsedOptions& options, DdrConfig& config,
               bool loadTable, bool optional) {
    return LoadConfig(command, options.config, options.encoding, config, loadTable, optional);
}
