// A folder that holds a copy of the real brantel binary, so that its tool settings file
// BrantelCfg.ini is private to the test, and runs it there as a user would.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runprogram.h"
#include "testfiles.h"

class BrantelFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(testing_support::BrantelUnderTest(BRANTEL_EXE), dir.File("brantel"));
        // The per-user settings of the test's own, never those of whoever runs it.
        ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    }

    testing_support::RunResult Brantel(std::vector<std::string> args) {
        args.insert(args.begin(), dir.File("brantel"));
        return testing_support::RunProgram(args, dir.Path().string());
    }

    // Writes the tool settings file by hand, remembering `path`.
    void Remember(const std::string& path) {
        dir.Write("BrantelCfg.ini", "[BrantelCfgFile]\r\nPath=" + path + "\r\n");
    }

    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    testing_support::TempDir dir;
};
