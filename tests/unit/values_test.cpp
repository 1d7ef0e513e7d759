// The rules a register value and a display name keep to be read back as written.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ddr/values.h"

namespace {

// Passed to JudgeValue and NameProblem to turn input into Utf8Text. It sanitises without escaping,
// so the ASCII values quoted in a message appear unchanged in the expected text.
Utf8Text AsIs(std::string_view text) {
    return SanitizeUtf8(text);
}

// An empty fault means the value is accepted. Otherwise the text also tells what the reader makes
// of it: 4294967296 keeps its low 32 bits, 0, and -2147483649 wraps to 0x7FFFFFFF. Reading stops
// at the first character that does not fit, so "12abc" gives 12 and "0X1F" gives the 0 before the
// X. Of 31 bytes the first 29 are taken, which loses the final "12".
TEST(ValuesTest, JudgeValueAsTheIntegerReaderReadsIt) {
    struct Case {
        std::string value;
        std::optional<ValueFault> fault;
        std::string text;  // empty: not checked
    } cases[] = {
        {"16", std::nullopt, ""},
        {"0x10", std::nullopt, ""},
        {"-2147483648", std::nullopt, ""},
        {"0b101", std::nullopt, ""},
        {"7  ", std::nullopt, ""},  // blanks at the end are not part of it
        {"4294967296", ValueFault::outOfRange, "does not fit in 32 bits; it reads as 0x00000000"},
        {"-2147483649", ValueFault::outOfRange, "does not fit in 32 bits; it reads as 0x7FFFFFFF"},
        {"12abc", ValueFault::notAnInteger, "is not a whole integer; it reads as 0x0000000C"},
        {"0X1F", ValueFault::notAnInteger,
         "is not a whole integer; it reads as 0x00000000 (the prefixes 0x, 0o and 0b are lower "
         "case)"},
        {"", ValueFault::notAnInteger, "is not a whole integer; it reads as 0x00000000"},
        {std::string(29, '0') + "12", ValueFault::tooLong,
         "is 31 bytes long; the reader takes only '" + std::string(29, '0') +
             "', which reads as 0x00000000"},
        {std::string(29, '0'), std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const std::optional<ValueJudgement> judged = JudgeValue(c.value, AsIs);
        // Fatal, because *c.fault below is valid only if both sides agree that there is a fault.
        ASSERT_EQ(judged.has_value(), c.fault.has_value()) << c.value;
        if (judged) {
            EXPECT_EQ(judged->fault, *c.fault) << c.value;
            EXPECT_EQ(judged->text.str(), c.text) << c.value;
        }
    }
}

// Case and surrounding blanks are ignored, but the rest must match in full: DDR_MOD and DDR_MODE_
// are both unknown. DDR_NAME has no register index, so -1 alone does not mean an unknown key.
TEST(ValuesTest, KeysAsLookupsCompareThem) {
    struct Case {
        const char* key;
        int index;
        bool name;
    } cases[] = {
        {"DDR_MODE", 0, false},    {"ddr_mode", 0, false},       {"  DDR_MRS\t", 1, false},
        {"DDR_DDRC_SIZE", 15, false}, {"DDR_NAME", -1, true},    {"ddr_name ", -1, true},
        {"DDR_MOD", -1, false},    {"DDR_MODE_", -1, false},     {"", -1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RegisterKeyIndex(c.key), c.index) << c.key;
        EXPECT_EQ(IsNameKey(c.key), c.name) << c.key;
    }
}

// Line breaks, blanks at either end and enclosing quotes are refused. The length limit lies
// between 1023 bytes, accepted, and 1024, refused.
TEST(ValuesTest, NamesThatDoNotReadBackAreRefused) {
    struct Case {
        std::string name;
        bool refused;
    } cases[] = {
        {"DDR3 256MB", false}, {"two\nlines", true},      {" lead", true},
        {"trail ", true},      {"\"quoted\"", true},      {std::string(1023, 'n'), false},
        {std::string(1024, 'n'), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NameProblem(c.name, AsIs).has_value(), c.refused) << c.name.substr(0, 20);
    }
}

}  // namespace
