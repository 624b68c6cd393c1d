/*
 * Checks parseRavikArguments against a table: it accepts exactly a program name, a decimal process
 * identifier from 1 to 4294967295 and a non-empty dump file path, and refuses missing or extra
 * arguments, an empty or zero identifier, hexadecimal, signed, trailing letters and values past 32
 * bits.
 */
#include "ravik_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prt {

namespace {

TEST(RavikArguments, AnIdentifierInDecimalAndAPath)
{
    struct Case {
        std::vector<const wchar_t*> argv;
        bool valid;
        unsigned long processId;
    };
    const std::vector<Case> cases = {
        {{L"Ravik.exe", L"1234", L"C:\\a b\\d.dmp"}, true, 1234},
        {{L"Ravik.exe", L"4294967295", L"d.dmp"}, true, 4294967295ul},
        {{L"Ravik.exe"}, false, 0},
        {{L"Ravik.exe", L"1234"}, false, 0},
        {{L"Ravik.exe", L"1234", L"d.dmp", L"extra"}, false, 0},
        {{L"Ravik.exe", L"", L"d.dmp"}, false, 0},
        {{L"Ravik.exe", L"0", L"d.dmp"}, false, 0},
        {{L"Ravik.exe", L"0x10", L"d.dmp"}, false, 0},
        {{L"Ravik.exe", L"-5", L"d.dmp"}, false, 0},
        {{L"Ravik.exe", L"12a", L"d.dmp"}, false, 0},
        {{L"Ravik.exe", L"4294967296", L"d.dmp"}, false, 0},
        {{L"Ravik.exe", L"99999999999", L"d.dmp"}, false, 0},
        {{L"Ravik.exe", L"1234", L""}, false, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = parseRavikArguments(static_cast<int>(c.argv.size()), c.argv.data());
        // The failure message shows the identifier argument, or (none) when the program name is
        // the only argument.
        ASSERT_EQ(parsed.has_value(), c.valid) << (c.argv.size() > 1 ? c.argv[1] : L"(none)");
        if (parsed) {
            EXPECT_EQ(parsed->processId, c.processId);
            // argv[2] is read only for valid cases, which always have three arguments.
            EXPECT_EQ(parsed->dumpFilePath, std::wstring(c.argv[2]));
        }
    }
}

} // namespace

} // namespace prt
