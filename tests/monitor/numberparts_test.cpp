// Incoming numbers to call type, area code and phone, on every monitor.
#include "monitor/monitortraits.h"
#include "monitor/numberparts.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace tivor::monitor;

namespace tivor::monitor {
// Prints type|ddd|phone|index, so a failed comparison shows all four fields; it sits in the
// namespace of NumberParts, where gtest looks for it.
void PrintTo(const NumberParts &p, std::ostream *os)
{
    *os << p.type.toStdString() << "|" << p.ddd.toStdString() << "|" << p.phone.toStdString() << "|"
        << p.index.toStdString();
}
} // namespace tivor::monitor

namespace {

// Each row runs with and without the call type, local area 21; five digits, twelve digits and the
// empty string come back unchanged either way.
TEST(FormatFone, ByLengthWithAndWithoutTheCallType)
{
    const struct {
        const char *digits;
        const char *noType;   // "Não detectar o tipo de chamada" ticked
        const char *withType; // not ticked
    } rows[] = {
        {"33334444", "82133334444", "82133334444"},
        {"933334444", "821933334444", "921" "33334444"},
        {"1133334444", "81133334444", "121133334444"},
        {"81133334444", "881133334444", "81133334444"},
        {"811333344445", "811333344445", "811333344445"},
        {"12345", "12345", "12345"},
        {"", "", ""},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(FormatFone(row.digits, true, "21"), row.noType) << row.digits;
        EXPECT_EQ(FormatFone(row.digits, false, "21"), row.withType) << row.digits;
    }
}

// name becomes the test's name, and pair picks the traits whose format goes to identifyNumber.
struct Row {
    const char *name;
    int pair;
    const char *text;
    bool noType;
    NumberParts parts;
};

// Prints only the row's name, keeping gtest's parameter output short.
void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.name;
}

class IdentifyNumber : public ::testing::TestWithParam<Row> {};

TEST_P(IdentifyNumber, Parts)
{
    const Row &row = GetParam();
    EXPECT_EQ(identifyNumber(row.text, row.noType, "21", traitsOfPair(row.pair).format), row.parts);
}

// With the call type read, "1133334444" takes its first digit 1 as the type and gets the local 21,
// which gives index 21133334444; without it the same digits keep area 11 and get type 8.
INSTANTIATE_TEST_SUITE_P(
    Rows, IdentifyNumber,
    ::testing::Values(
        Row{"fsk_without_call_type", 0, "1133334444", true, {"8", "11", "3333-4444", "1133334444"}},
        Row{"fsk_with_call_type_local_21", 0, "1133334444", false, {"1", "21", "13333-4444", "21133334444"}},
        Row{"dtmf_caller_id_with_type", 0, "A81133334444C", false, {"8", "11", "3333-4444", "1133334444"}},
        Row{"leading_zero_dropped", 0, "01133334444", true, {"8", "11", "3333-4444", "1133334444"}},
        Row{"five_digits_by_position", 0, "12345", true, {"1", "23", "45", "2345"}},
        Row{"eight_digits_local", 0, "33334444", false, {"8", "21", "3333-4444", "2133334444"}},
        Row{"mobile_eleven_digits", 0, "11987654321", false, {"1", "19", "8765-4321", "1987654321"}},
        Row{"mobile_without_type", 0, "11987654321", true, {"8", "11", "98765-4321", "11987654321"}},
        Row{"twelve_digits_by_position", 0, "0551133334444", false, {"5", "51", "13333-4444", "51133334444"}},
        Row{"thirteen_cut_to_twelve", 0, "9988113333444", false, {"9", "88", "11333-3444", "88113333444"}},
        Row{"lines_3_6_drop_a_leading_2", 2, "2811333344445", false, {"8", "11", "33334-4445", "11333344445"}},
        Row{"lines_3_4_cut_after_the_split", 1, "9988113333444", false, {"9", "98", "8113333444", "988113333444"}},
        Row{"lines_5_6_cut_before_the_split", 2, "9988113333444", false, {"9", "88", "11333-3444", "88113333444"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Traits, WhatDiffersBetweenTheMonitors)
{
    EXPECT_EQ(traitsOfPair(0).lines[0].minKeyLevelDb, -15);
    EXPECT_EQ(traitsOfPair(0).lines[1].minKeyLevelDb, -10);
    EXPECT_EQ(traitsOfPair(1).lines[0].minKeyLevelDb, -15); // line 3
    EXPECT_EQ(traitsOfPair(2).lines[0].minKeyLevelDb, -10); // line 5
    EXPECT_EQ(traitsOfPair(0).lines[1].completionTicks, 7);
    EXPECT_EQ(traitsOfPair(2).lines[1].absoluteLine, 6);
    EXPECT_TRUE(traitsOfPair(0).hasHookSignalMode);
    EXPECT_FALSE(traitsOfPair(1).hasHookSignalMode);
}

} // namespace
