/*
 * Reads the double's command line as name and value pairs into DoubleOptions, leaving each default
 * in place for any option not given. It refuses any unknown name, a name given without a value,
 * and any value of --answer or --crash-memory outside its listed words. When a name repeats, the
 * later value wins.
 */
#include "double_options.h"

#include <cwchar>

bool parseDoubleOptions(int argc, wchar_t** argv, DoubleOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::wstring name = argv[i];
        // Every option takes a value, so a name left last on the line without one fails the whole
        // parse.
        if (i + 1 >= argc) {
            return false;
        }
        const std::wstring value = argv[++i];
        if (name == L"--answer") {
            if (value == L"now") {
                options.answer = DoubleOptions::Answer::now;
            } else if (value == L"never") {
                options.answer = DoubleOptions::Answer::never;
            } else if (value == L"late") {
                options.answer = DoubleOptions::Answer::late;
            } else {
                return false;
            }
        } else if (name == L"--answer-delay") {
            // No end pointer is checked, so a value that is not a number reads as 0, and digits
            // followed by other text read as the leading digits.
            options.answerDelayMs = std::wcstoul(value.c_str(), nullptr, 10);
        } else if (name == L"--exit-after") {
            options.exitAfterMs = std::wcstoul(value.c_str(), nullptr, 10);
        } else if (name == L"--record") {
            options.recordPath = value;
        } else if (name == L"--ready") {
            options.readyEvent = value;
        } else if (name == L"--lay-out-material") {
            // Any value other than exactly "1" turns the option off rather than failing.
            options.layOutMaterial = value == L"1";
        } else if (name == L"--exception-record") {
            options.exceptionRecordPath = value;
        } else if (name == L"--ready-file") {
            options.readyFile = value;
        } else if (name == L"--crash-dump") {
            options.crashDumpPath = value;
        } else if (name == L"--crash-memory") {
            if (value != L"full" && value != L"mini") {
                return false;
            }
            // "mini" sets false, and only "full" or "mini" can reach this line.
            options.crashFullMemory = value == L"full";
        } else if (name == L"--hold-file") {
            options.holdFile = value;
        } else {
            return false;
        }
    }
    // With no arguments at all the loop never runs, so the result is true with every default.
    return true;
}
