// The command line parsed and run as main does, short of viewing, for the tests of the tools.
#pragma once

#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/cli.h"
#include "app/tools.h"

namespace selfview::testing {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Parses as main does; `arguments` start with the program's name.
inline std::variant<app::CommandLine, int> parseCommandLine(const std::vector<std::string>& arguments,
                                                            std::ostream& out, std::ostream& err)
{
    std::vector<const char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(argument.c_str());
    return app::parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
}

// Parses and runs `selfview ARGUMENTS...` as main does, short of viewing.
inline Outcome runCommandLine(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "selfview");
    std::ostringstream out;
    std::ostringstream err;
    const auto parsed = parseCommandLine(arguments, out, err);
    Outcome outcome;
    if (const int* status = std::get_if<int>(&parsed))
        outcome.status = *status;
    else
        outcome.status = app::runTool(std::get<app::CommandLine>(parsed), err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
}

}  // namespace selfview::testing
