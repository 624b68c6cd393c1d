/*
 * Collects every failed assertion and every note, each under the running test's name, in a gtest
 * listener. The listener prints them all again once the test program ends, after gtest's own
 * output. A namespace-scope initialiser appends the listener once at start-up, so any test program
 * linking this file gets it without registering anything.
 */
#include "support/failure_summary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace prt {

namespace {

std::string runningTestName()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Outside a test, current_test_info gives null, and the text is filed under a placeholder
    // name.
    return test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("(outside a test)");
}

class FailureSummary : public ::testing::EmptyTestEventListener {
public:
    void add(const std::string& text) { told_.push_back(runningTestName() + ": " + text); }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.failed()) {
            // gtest gives some failures no file name; "?" stands in for it.
            add(std::string(result.file_name() ? result.file_name() : "?") + ":" + std::to_string(result.line_number())
                + "\n" + result.message());
        }
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override
    {
        // When every test passed, nothing is printed.
        if (told_.empty()) {
            return;
        }
        std::printf("\n[ FAILURES AGAIN ]\n");
        for (const auto& text : told_) {
            std::printf("%s\n\n", text.c_str());
        }
        std::fflush(stdout);
    }

private:
    std::vector<std::string> told_;
};

// Appended once, before the program runs its tests; gtest owns it from here.
FailureSummary& summary()
{
    // A function-local static, so the listener is created and appended once, even when
    // addFailureNote runs during static initialisation before registered. The listener list owns
    // it from then on, so it is never deleted here.
    static FailureSummary* listener = [] {
        auto* created = new FailureSummary;
        ::testing::UnitTest::GetInstance()->listeners().Append(created);
        return created;
    }();
    return *listener;
}

// Forces the listener in during static initialisation, before main starts running tests.
const bool registered = (summary(), true);

} // namespace

void addFailureNote(const std::string& note)
{
    summary().add(note);
}

} // namespace prt
