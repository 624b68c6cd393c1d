/*
 * Runs the companion on POSIX with posix_spawn, sending its output and error streams to files in
 * the scratch folder and adding the peak-memory variable to the inherited environment. Once the
 * child ends, both files are read back, the peak line is taken out of the error text and the files
 * are removed.
 */
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_folder.h"

extern char** environ;

namespace prt {

std::filesystem::path companionProgram()
{
    // The path comes from /proc/self/exe, so the companion must sit in the same folder as the test
    // program.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "VosselPRTDecrypt";
}

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
    const std::filesystem::path& scratch)
{
    const std::filesystem::path outPath = scratch / "run-out.txt";
    const std::filesystem::path errPath = scratch / "run-err.txt";
    std::vector<std::string> words = {program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        // argv points into the strings of words, which must outlive the spawn.
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> environment;
    for (char** variable = environ; *variable; ++variable) {
        environment.push_back(*variable);
    }
    std::string peakMemory = "VOSSEL_PRT_TEST_PEAK_MEMORY=1";
    // The environment holds a pointer into peakMemory, which must stay alive until posix_spawn
    // returns.
    environment.push_back(peakMemory.data());
    environment.push_back(nullptr);
    ProgramRun run;
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environment.data()) == 0) {
        int status = 0;
        // exitCode stays -1 when the spawn fails or the child ends other than by exiting.
        if (waitpid(child, &status, 0) == child && WIFEXITED(status)) {
            run.exitCode = WEXITSTATUS(status);
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = readBytes(outPath);
    run.err = readBytes(errPath);
    run.peakMemoryBytes = takePeakMemoryLine(run.err);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

} // namespace prt
