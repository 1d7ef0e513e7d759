// The command rows are the whole truth about the commands and their options: each
// command's help is made from its row, and the README, the manual page and the shell
// completions agree with the rows (the completions by naming no option at all: they ask
// the program).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/batch_command.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "cli/options.h"
#include "testfiles.h"

namespace {

// What `print` writes to standard output.
template <class Print>
std::string Captured(Print print) {
    testing_support::TempDir dir;
    const std::string path = dir.File("out.txt");
    std::fflush(stdout);
    const int saved = ::dup(1);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ::dup2(::fileno(file), 1);
    print();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::fclose(file);
    return testing_support::ReadBytes(path);
}

// `text` with every run of blanks and line breaks as one blank.
std::string Flat(const std::string& text) {
    return std::regex_replace(text, std::regex("[ \n]+"), " ");
}

std::string Synopsis(const Command& command) {
    std::string text(command.name);
    if (!command.operands.empty()) {
        text += " " + std::string(command.operands);
    }
    return text + OptionSynopsis(command.options);
}

std::vector<const Command*> Rows() {
    std::vector<const Command*> rows;
    for (const Command* command : AllCommands()) {
        if (InThisBuild(*command)) {
            rows.push_back(command);
        }
    }
    return rows;
}

TEST(DeclarationsTest, EachCommandsHelpIsMadeFromItsRow) {
    ASSERT_GE(Rows().size(), 11u);
    for (const Command* command : Rows()) {
        const std::string name(command->name);
        const std::string help = Captured([&] { PrintHelp(command->name); });
        EXPECT_EQ(help.substr(0, help.find('\n')), "usage: brantel " + Synopsis(*command)) << name;
        EXPECT_NE(Flat(help).find(Flat(std::string(command->help))), std::string::npos) << name;
        // One line per declared option, and its help; the two every command takes.
        const std::size_t begin = help.find("\nOptions:\n");
        ASSERT_NE(begin, std::string::npos) << name << "\n" << help;
        const std::string lines = help.substr(begin + 10, help.find("\n\n", begin) - begin - 10);
        std::size_t count = 0;
        for (std::size_t at = 0; at != std::string::npos;) {
            count += lines.compare(at, 3, "  -") == 0 ? 1 : 0;
            at = lines.find('\n', at);
            at = at == std::string::npos ? at : at + 1;
        }
        EXPECT_EQ(count, command->options.size() + 2) << name << "\n" << lines;
        for (const OptionSpec& spec : command->options) {
            std::string left = "\n  " + std::string(spec.name);
            if (spec.TakesValue()) {
                left += " " + std::string(spec.metavar);
            }
            EXPECT_NE(("\n" + lines).find(left), std::string::npos) << name << " " << spec.name;
            EXPECT_FALSE(spec.help.empty()) << name << " " << spec.name;
            EXPECT_NE(Flat(lines).find(Flat(std::string(spec.help))), std::string::npos)
                << name << " " << spec.name << "\n"
                << lines;
        }
        EXPECT_NE(lines.find("  -q, --quiet"), std::string::npos) << name;
        EXPECT_NE(lines.find("  -h, --help"), std::string::npos) << name;
        // Only the notes and options that apply: no option the row does not declare
        // (but --help, --version and --quiet, which every command has), and the note on
        // SET-UP only where there is one.
        const std::regex optionWord("(^|[^A-Za-z0-9-])(--[a-z][a-z-]*)");
        for (auto it = std::sregex_iterator(help.begin(), help.end(), optionWord);
             it != std::sregex_iterator(); ++it) {
            const std::string word = (*it)[2];
            EXPECT_TRUE(FindOption(command->options, word) != nullptr || word == "--help" ||
                        word == "--quiet" || word == "--version")
                << name << "'s help names " << word << ", which it does not take";
        }
        EXPECT_EQ(help.find("SET-UP is") != std::string::npos,
                  command->operands.find("SET-UP") != std::string_view::npos)
            << name;
        EXPECT_FALSE(command->summary.empty()) << name;
        // Every operand word is one the completions know.
        std::string operands(command->operands);
        for (std::size_t at = 0; at < operands.size();) {
            const std::size_t end = std::min(operands.find(' ', at), operands.size());
            EXPECT_FALSE(OperandKindOf(operands.substr(at, end - at)).kind.empty())
                << name << ": " << operands.substr(at, end - at);
            at = end + 1;
        }
    }
}

#ifdef BRANTEL_SOURCE_DIR

// The source of the manual page's entry for `command`: from its ".SS" line to the next
// heading.
std::string ManEntry(const std::string& page, std::string_view command) {
    const std::string start = "\n.SS \"" + std::string(command);
    std::size_t at = page.find(start + " ");
    if (at == std::string::npos) {
        at = page.find(start + "\"");
    }
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t end = page.find("\n.S", at + 1);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The manual page's source `roff` as plain text: its minus signs as '-', without font
// changes.
std::string Plain(const std::string& roff) {
    return std::regex_replace(std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), ""),
                              std::regex(R"(\\-)"), "-");
}

bool NamesWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        const bool before = at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                                         text[at - 1] == '-');
        const bool after =
            end == text.size() ||
            !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
        if (before && after) {
            return true;
        }
    }
    return false;
}

TEST(DeclarationsTest, TheReadmeAndTheManualPageNameEveryCommandAndOption) {
    const std::string source = BRANTEL_SOURCE_DIR;
    const std::string readme = testing_support::ReadBytes(source + "/README.md");
    const std::string page = Plain(testing_support::ReadBytes(source + "/packaging/brantel.1"));
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(page.empty());
    for (const Command* command : Rows()) {
        const std::string name(command->name);
        EXPECT_NE(readme.find("brantel " + name), std::string::npos)
            << "README.md does not name 'brantel " << name << "'";
        const std::string entry = ManEntry(page, name);
        EXPECT_FALSE(entry.empty()) << "brantel.1 has no entry for " << name;
        for (const OptionSpec& spec : command->options) {
            EXPECT_TRUE(NamesWord(readme, std::string(spec.name)))
                << "README.md does not name " << spec.name << " of " << name;
            EXPECT_TRUE(NamesWord(entry, std::string(spec.name)))
                << "brantel.1's entry of " << name << " does not name " << spec.name;
        }
    }
    const std::size_t batch = page.find("\n.SH BATCH LINE");
    const std::string batchSection = page.substr(batch, page.find("\n.SH", batch + 1) - batch);
    for (const OptionSpec& spec : kBatchOptions) {
        EXPECT_TRUE(NamesWord(batchSection, std::string(spec.name)))
            << "BATCH LINE of brantel.1 does not name " << spec.name;
    }
}

TEST(DeclarationsTest, TheCompletionsNameNoOptionOfTheirOwn) {
    // --config stays: the completions read its value to list the set-ups of that file.
    const std::string source = BRANTEL_SOURCE_DIR;
    std::set<std::string> names;
    for (const Command* command : AllCommands()) {
        for (const OptionSpec& spec : command->options) {
            names.emplace(spec.name);
        }
    }
    for (const char* file :
         {"/packaging/completions/brantel.bash", "/packaging/completions/_brantel"}) {
        const std::string text = testing_support::ReadBytes(source + file);
        ASSERT_FALSE(text.empty()) << file;
        for (const std::string& option : names) {
            if (option != "--config") {
                EXPECT_FALSE(NamesWord(text, option)) << file << " names " << option;
            }
        }
        for (const char* key : {"DDR_MODE", "DDR_DDRC_SIZE", "DDR_CONFIG_0256", "auto gbk"}) {
            EXPECT_EQ(text.find(key), std::string::npos) << file << " names " << key;
        }
    }
}

#endif

}  // namespace
