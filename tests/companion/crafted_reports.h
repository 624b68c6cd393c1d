#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace prt {

// Reports crafted to make the companion crash or take gigabytes, hours or a disk's worth, each a
// few kilobytes to a few megabytes made on the spot: one or more per fault that the companion's
// budget answers. The tests run each as support staff would; companion_fixture writes them out
// for scripts/bench-companion and the fuzzers' seeds.

// What one case runs: the companion's arguments, and the files the run may leave in the folder
// besides those the case wrote.
struct CraftedRun {
    std::vector<std::string> arguments;
    std::set<std::string> outputs = {};
};

struct CraftedCase {
    std::string name;
    // Writes the report (and the key) into the folder; returns what to run.
    std::function<CraftedRun(const std::filesystem::path& folder)> make;
    int exitCode = 0;
    std::string expected = {};       // a text the run prints, on the standard output or error
    std::size_t mostOutputBytes = 0; // when not 0: the output printed, and each file written, stay below
    std::uint64_t mostPeakBytes = 0; // when not 0: the process's peak memory stays below, budget or not
    // Not run by the Windows build's tests: hashing gigabytes with its portable SHA-256 takes
    // minutes under Wine.
    bool nativeOnly = false;
};

std::vector<CraftedCase> craftedCases();

// A name that tries every trick on a terminal: a window title, a bell, clearing the screen, a green
// "whole", a C1 control sequence introducer and a right-to-left override.
extern const char* const kTerminalTrickName;
// Whether text holds anything that steers a terminal: ESC, BEL, the UTF-8 forms of U+009B and U+202E.
bool holdsTerminalControls(const std::string& text);

} // namespace prt
