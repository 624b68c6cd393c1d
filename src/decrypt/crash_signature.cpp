#include "decrypt/crash_signature.h"

#include <algorithm>

#include "decrypt/text_encoding.h"
#include "decrypt/triage_summary.h"

namespace prt {

namespace {

// Frames the signature names, after those of the system's own modules are passed over.
constexpr std::size_t kSignatureFrames = 3;

// The system's own modules, where a client's crash often ends up (a bad pointer handed to the
// runtime, an abort): their frames say less about the crash than the client's frames that called
// them, and differ between Windows versions.
bool isSystemModule(const std::string& module)
{
    static const char* const kSystem[] = {"ntdll.dll", "kernel32.dll", "kernelbase.dll", "ucrtbase.dll",
        "msvcrt.dll", "msvcp140.dll", "vcruntime140.dll", "vcruntime140_1.dll", "user32.dll", "win32u.dll",
        "gdi32.dll", "combase.dll", "rpcrt4.dll", "ole32.dll"};
    const std::string name = asciiLowered(module);
    return std::any_of(std::begin(kSystem), std::end(kSystem), [&](const char* system) { return name == system; });
}

// A frame by name alone: what stays the same at any load address.
std::string frameKey(const StackFrame& frame)
{
    if (frame.module.empty()) {
        return "(no module)";
    }
    StackFrame named = frame;
    named.module = asciiLowered(frame.module);
    return frameName(named, false);
}

} // namespace

std::string crashSignature(const TriageSummary& summary)
{
    // The dump with the exception speaks for the report; without one, the first readable dump is
    // a hang.
    const SummaryDump* chosen = nullptr;
    for (const SummaryDump& dump : summary.dumps) {
        if (dump.facts.ok && dump.facts.exception) {
            chosen = &dump;
            break;
        }
        if (!chosen && dump.facts.ok) {
            chosen = &dump;
        }
    }
    if (!chosen) {
        return "";
    }
    if (!chosen->facts.exception) {
        return "hang";
    }
    const MinidumpException& exception = *chosen->facts.exception;
    const MinidumpModule* module = moduleAt(chosen->facts, exception.address);
    std::string signature = hex32(exception.code) + " " + (module ? asciiLowered(frameModuleName(*module)) : std::string("(no module)"));
    if (chosen->stacks.empty() || chosen->stacks.front().frames.empty()) {
        return signature;
    }
    // A frame of the system's modules is passed over while a frame of the client's follows: the
    // crash is grouped by the client's code that led there. A scan also finds stale values that
    // point into the system's modules between the client's frames; they are passed over alike.
    const std::vector<StackFrame>& frames = chosen->stacks.front().frames;
    std::size_t lastClientFrame = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        lastClientFrame = isSystemModule(frames[i].module) ? lastClientFrame : i;
    }
    std::string named;
    for (std::size_t i = 0, kept = 0; i < frames.size() && kept < kSignatureFrames; ++i) {
        if (lastClientFrame < frames.size() && i < lastClientFrame && isSystemModule(frames[i].module)) {
            continue;
        }
        named += (named.empty() ? "" : " < ") + frameKey(frames[i]);
        ++kept;
    }
    return signature + ": " + named;
}

} // namespace prt
