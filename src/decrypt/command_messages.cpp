/*
 * Writes the companion's failure lines and usage text to the error stream it is given, and splits
 * a verb's arguments into plain words, known flags, and options that take the next argument as
 * their value.
 */
#include "decrypt/command_messages.h"

namespace prt {

void writeFailureLine(std::ostream& err, const std::string& message)
{
    err << "VosselPRTDecrypt: " << message << "\n";
}

int failWith(std::ostream& err, const std::string& message)
{
    writeFailureLine(err, message);
    // Returns kExitFailed so that a verb can write its message and return its exit code in one
    // statement.
    return kExitFailed;
}

void printUsage(std::ostream& err)
{
    err << "Usage: VosselPRTDecrypt.exe VERB ARGUMENTS...\n"
           "  decrypt REPORT KEY [OUTPUT]   write the plain report archive to OUTPUT, by default beside REPORT\n"
           "                                under the report's own archive file name (never replacing a file)\n"
           "  verify REPORT [KEY]           check the archive, every entry's CRC-32 and the report's manifest\n"
           "  summary REPORT [KEY] [--json] [--html OUT.html] [--threads]\n"
           "                                the report's triage page: report, user, machine, dumps, crash\n"
           "                                trace, GDI objects, client log errors\n"
           "  summary DIR|REPORT... [KEY] [--json] [--html INDEX.html]\n"
           "                                many reports (a folder's *.zip) at once: a line each, JSON Lines,\n"
           "                                or an index page grouping them by crash signature\n"
           "  extract REPORT [KEY] DIR [--overwrite]\n"
           "                                write the report's entries into DIR, never outside it\n"
           "  REPORT KEY [OUTPUT]           the same as decrypt\n"
           "KEY is the PEM private key of the certificate an encrypted report was made for.\n";
}

bool VerbArguments::has(const std::string& flag) const
{
    for (const std::string& given : flags) {
        if (given == flag) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> VerbArguments::value(const std::string& name) const
{
    // Returns the first value given for name; later values of a repeated option stay in values but
    // are never returned.
    for (const auto& [given, value] : values) {
        if (given == name) {
            return value;
        }
    }
    return std::nullopt;
}

bool splitArguments(const std::vector<std::string>& arguments, const std::vector<std::string>& flags,
    const std::vector<std::string>& valued, VerbArguments& split)
{
    const auto known = [](const std::vector<std::string>& names, const std::string& name) {
        for (const std::string& candidate : names) {
            if (candidate == name) {
                return true;
            }
        }
        return false;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Anything that does not start with "--" is a word, a lone "-" included; words keep their
        // order.
        if (argument.rfind("--", 0) != 0) {
            split.words.push_back(argument);
        } else if (known(flags, argument)) {
            split.flags.push_back(argument);
        } else if (known(valued, argument) && i + 1 < arguments.size()) {
            // The value is the next argument whatever it holds, even one starting with "--"; i
            // moves past it so it is not read again.
            split.values.emplace_back(argument, arguments[++i]);
        } else {
            // An unknown option, or a valued one given last with no value, fails the whole split,
            // and split may already hold what came before it.
            return false;
        }
    }
    return true;
}

} // namespace prt
