// Every example command of the batch line and Commands sections of README.md, run as
// written: each indented line there that starts with "brantel " is run by the shell, in
// the order of the README, in one folder that
// holds the examples/ folder and the two example images, with the real brantel first on
// PATH and a tool settings file of the test's own. A line may end in "# exit N" when the
// example shows a failure; every other example must succeed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runprogram.h"
#include "testfiles.h"

namespace {

struct Example {
    unsigned line;
    std::string command;
    int exitCode;
};

std::vector<Example> ReadmeExamples(const std::string& path) {
    std::ifstream in(path);
    std::vector<Example> examples;
    std::string text;
    bool inExamples = false;
    for (unsigned line = 1; std::getline(in, text); ++line) {
        if (text.rfind("## ", 0) == 0) {
            inExamples = text == "## The batch command line" || text == "## Commands";
        }
        if (!inExamples || text.rfind("    brantel ", 0) != 0) {
            continue;
        }
        Example example{line, text.substr(4), 0};
        const std::size_t mark = example.command.find("# exit ");
        if (mark != std::string::npos) {
            example.exitCode = std::stoi(example.command.substr(mark + 7));
        }
        examples.push_back(example);
    }
    return examples;
}

TEST(ReadmeCliTest, EveryExampleRunsAsWritten) {
    const std::filesystem::path source = BRANTEL_SOURCE_DIR;
    const std::vector<Example> examples = ReadmeExamples((source / "README.md").string());
    // The README's first examples: a README that lost them (or a reader that finds none)
    // must not pass.
    ASSERT_FALSE(examples.empty());
    EXPECT_EQ(examples.front().command, "brantel use examples/ddr_config.ini");

    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.File("bin"));
    std::filesystem::copy_file(BRANTEL_EXE, dir.File("bin/brantel"));
    std::filesystem::copy(source / "examples", dir.File("examples"));
    std::filesystem::copy_file(source / "examples/u-boot.bin", dir.File("u-boot.bin"));
    std::filesystem::copy_file(source / "examples/spl.bin", dir.File("spl.bin"));
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    const std::string path = dir.File("bin") + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");

    for (const Example& example : examples) {
        const testing_support::RunResult r = testing_support::RunProgram(
            {"/usr/bin/env", "PATH=" + path, "/bin/sh", "-c", example.command},
            dir.Path().string(), "", 20);
        EXPECT_EQ(r.exitCode, example.exitCode)
            << "README.md:" << example.line << ": " << example.command << "\n"
            << r.err;
        EXPECT_EQ(r.err.find("Try 'brantel"), std::string::npos)
            << "README.md:" << example.line << ": " << example.command << "\n"
            << r.err;
    }
}

}  // namespace
