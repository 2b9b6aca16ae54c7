#include "app/CommandLine.h"

#include <algorithm>

namespace nearkit::app {

namespace {

struct OptionSpec {
    std::string_view name;
    bool Invocation::*flag;
    std::string_view help;
};

// One row per command: `nearkit --help` and the parser both read this table.
struct CommandSpec {
    std::string_view name;   // empty: the options without a command
    Command command;
    std::string_view operands;
    size_t minOperands;
    size_t maxOperands;
    std::vector<OptionSpec> options;
    std::string_view help;
};

const std::vector<CommandSpec>& commands()
{
    static const std::vector<CommandSpec> table = {
        { "setup", Command::setup, "[--remove] [APP]", 0, 1, { { "--remove", &Invocation::remove, "take Nearkit out of APP instead" } },
            "Without APP, list the AI apps and whether Nearkit is added to each. With APP (claude-code,\n"
            "claude-desktop, cursor, vscode, codex or gemini), add Nearkit to it." },
        { "index", Command::index, "[FOLDER] [--watch] [--no-wait]", 0, 1,
            { { "--watch", &Invocation::watch, "then follow changes until stopped (Ctrl+C)" },
                { "--no-wait", &Invocation::noWait, "end at once when another Nearkit process is indexing" } },
            "Build the search index of FOLDER (default: your home folder) until it is complete." },
        { "status", Command::status, "", 0, 0, {}, "Show the index (files, how complete, size, which process indexes) and the AI apps' tool calls." },
    };
    return table;
}

struct GlobalOption {
    std::string_view name;
    Command command;
    std::string_view help;
};
constexpr GlobalOption kGlobalOptions[] = {
    { "--help", Command::help, "show this help" },
    { "-h", Command::help, {} },
    { "--version", Command::version, "show Nearkit's version" },
};

UsageError usageError(std::string what)
{
    return { "nearkit: " + what + " (see nearkit --help)" };
}

bool isOption(std::string_view argument)
{
    return argument.starts_with('-') && argument != "-";
}

}

Result<Invocation, UsageError> parseCommandLine(std::span<const std::string> arguments)
{
    // --help and --version win wherever they stand, as users type them after a command too.
    for (const auto& global : kGlobalOptions) {
        if (std::find(arguments.begin(), arguments.end(), global.name) != arguments.end())
            return Invocation { global.command, {}, false, false, false };
    }
    if (arguments.empty())
        return Invocation {};
    const std::string& first = arguments.front();
    auto spec = std::find_if(commands().begin(), commands().end(), [&](const CommandSpec& c) { return c.name == first; });
    if (spec == commands().end())
        return fail(usageError(isOption(first) ? "unknown option " + first : "unknown command " + first));

    Invocation invocation { spec->command, {}, false, false, false };
    bool operandsOnly = false;
    for (const auto& argument : arguments.subspan(1)) {
        if (!operandsOnly && argument == "--") {
            operandsOnly = true;
            continue;
        }
        if (!operandsOnly && isOption(argument)) {
            auto option = std::find_if(spec->options.begin(), spec->options.end(), [&](const OptionSpec& o) { return o.name == argument; });
            if (option == spec->options.end())
                return fail(usageError("unknown option " + argument + " for " + std::string(spec->name)));
            invocation.*(option->flag) = true;
            continue;
        }
        if (invocation.operands.size() == spec->maxOperands)
            return fail(usageError("too many arguments for " + std::string(spec->name) + ": " + argument));
        invocation.operands.push_back(argument);
    }
    if (invocation.remove && invocation.operands.empty())
        return fail(usageError("setup --remove needs the app to take Nearkit out of"));
    return invocation;
}

std::string helpText()
{
    std::string text = "Usage: nearkit [COMMAND]\n"
                       "\n"
                       "Nearkit gives AI apps tools that read the files on this computer as plain text.\n"
                       "\n"
                       "  nearkit                 start the tray app (needs a desktop)\n"
                       "  nearkit --mcp           run the tool server on standard input and output (AI apps start it)\n";
    for (const auto& command : commands()) {
        std::string line = "  nearkit " + std::string(command.name);
        if (!command.operands.empty())
            line += " " + std::string(command.operands);
        text += line + "\n";
        size_t start = 0;
        while (start < command.help.size()) {
            size_t end = command.help.find('\n', start);
            end = end == std::string_view::npos ? command.help.size() : end;
            text += "      " + std::string(command.help.substr(start, end - start)) + "\n";
            start = end + 1;
        }
        for (const auto& option : command.options) {
            std::string name(option.name);
            text += "      " + name + std::string(name.size() < 12 ? 12 - name.size() : 1, ' ') + std::string(option.help) + "\n";
        }
    }
    text += "\n";
    for (const auto& global : kGlobalOptions) {
        if (global.help.empty())
            continue;   // another name of an option listed
        text += "  nearkit " + std::string(global.name) + std::string(14 - global.name.size(), ' ') + std::string(global.help) + "\n";
    }
    return text;
}

}
