/*
 * Turns the argument list into a TCliOptions through a CLI11 parser whose options write straight
 * into the struct. Each command is a subcommand whose final callback records Command. Numeric
 * options go through a validator with the program's own error text. ParseCliOptions then checks
 * what the parser cannot: that a command was given, that clock --set is now or a date the reader
 * can keep, and that measure has exactly one configuration source.
 */
#include "CliOptions.h"

#include <CLI/CLI.hpp>

#include "ExtTypes.h"

namespace {

struct TCommandName {
    const char* name;
    ECliCommand command;
    const char* description;
};
// One subcommand per entry; MakeParser adds each command's own options by switching on its
// command.
constexpr TCommandName Commands[] = {
    {"list", ECliCommand::List, "list the FTDI readers and the serial ports"},
    {"info", ECliCommand::Info, "connect, identify and show serial, firmware, EEPROM version, clock"},
    {"read", ECliCommand::Read, "read the reader's whole database and save it to a measurement file"},
    {"format", ECliCommand::Format, "format the reader's database"},
    {"measure", ECliCommand::Measure, "run one measurement and save the entry as read does"},
    {"clock", ECliCommand::Clock, "show the reader's clock, or set it"},
};

// A whole number from min, in the program's own words when it is not one.
CLI::Validator WholeNumberFrom(long long min) {
    return CLI::Validator(
        [min](const std::string& text) {
            long long v = 0;
            // i skips a leading minus so only the digits are checked.
            std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
            // At most 11 characters keep v inside long long, which is enough for "-2147483648". An
            // empty text or a lone "-" fails here.
            bool digits = i < text.size() && text.size() <= 11;
            for (; digits && i < text.size(); ++i) {
                digits = text[i] >= '0' && text[i] <= '9';
                v = v * 10 + (text[i] - '0');
            }
            if (text[0] == '-') v = -v;
            // The upper bound is INT32_MAX because the bound fields are int32_t, and an empty
            // string tells CLI11 the value passed. For example, "12a" stops at 'a', and "-5" with
            // min 0 is below the bound; both get the message below.
            if (digits && v >= min && v <= INT32_MAX) return std::string();
            return "takes a whole number from " + std::to_string(min) + ", not '" + text + "'";
        },
        "");
}

// The parser over o: the options for every command on the program, the others on their command.
// A command takes the program's options after it too.
std::unique_ptr<CLI::App> MakeParser(TCliOptions& o) {
    auto app = std::make_unique<CLI::App>("vexo-cli: the Vexo reader from the command line.", "vexo-cli");
    app->footer("Exit status: 0 done, 1 the reader failed, 2 wrong usage, 3 a file could not be read or "
                "written.");
    app->add_flag("--version", o.Version, "the program's version");
    app->add_flag("--demo", o.Demo, "the simulated readers that ship with the program");
    auto* port = app->add_option("--port", o.Port, "a serial device (COM mode), e.g. a pseudo-terminal")
                     ->type_name("DEVICE");
    auto* ftdi =
        app->add_option("--ftdi", o.Ftdi, "the FTDI reader with this index of 'list'")->type_name("INDEX");
    ftdi->check(WholeNumberFrom(0));
    app->add_option("--baud", o.Baud, "baud rate (default: the program settings')")
        ->type_name("N")
        ->check(WholeNumberFrom(1));
    app->add_option("--style", o.Style, "column style of new files (default: the program settings')")
        ->check(CLI::IsMember({"long", "short", "halvorn"}));
    app->add_option("--language", o.Language, "language of the texts (a head of the language file)")
        ->type_name("NAME");
    app->add_flag("--trace", o.Trace, "every frame sent and received on standard error");
    // --port given with --ftdi or --demo makes CLI11 throw a parse error.
    port->excludes(ftdi);
    port->excludes("--demo");

    for (const auto& c : Commands) {
        CLI::App* sub = app->add_subcommand(c.name, c.description)->fallthrough();
        // Runs only for the subcommand that was parsed and sets Command. o is captured by
        // reference, so it must outlive parse, which ParseCliOptions ensures.
        sub->final_callback([&o, command = c.command] { o.Command = command; });
        switch (c.command) {
        case ECliCommand::List:
        // list, info and clock all set the same Json field.
        case ECliCommand::Info: sub->add_flag("--json", o.Json, "one JSON object on standard output"); break;
        case ECliCommand::Read:
            // required: read without --out is a parse error.
            sub->add_option("--out", o.Out, "the measurement file")->type_name("FILE")->required();
            break;
        case ECliCommand::Format: sub->add_flag("--yes", o.Yes, "yes, erase every stored result"); break;
        case ECliCommand::Measure:
            sub->add_option("--out", o.Out, "the measurement file")->type_name("FILE")->required();
            sub->add_option("--config", o.ConfigFile, "the test configuration from a file")
                ->type_name("FILE.bin");
            sub->add_option("--stored", o.Stored, "the reader's stored configuration N, from 1")
                ->type_name("N")
                ->check(WholeNumberFrom(1));
            sub->add_flag("--rfid", o.Rfid, "the test configuration from the RFID tag");
            sub->add_flag("--timer", o.Timer, "a timer-controlled measurement");
            sub->add_flag("--combine", o.Combine, "combine it with the next measurement into one entry");
            // The footer only tells the rule; ParseCliOptions enforces it.
            sub->footer("Exactly one of --config, --stored and --rfid.");
            break;
        case ECliCommand::Clock:
            // Checked after parsing, in its own words (CheckClockSetting).
            sub->add_option("--set", o.SetClock, "set the clock to the computer's time or the time given")
                ->type_name("now|\"YYYY-MM-DD hh:mm:ss\"");
            sub->add_flag("--json", o.Json, "one JSON object on standard output");
            break;
        case ECliCommand::None: break;
        }
    }
    return app;
}

} // namespace

bool ParseClockText(const std::string& text, int& year, int& month, int& day, int& hour, int& minute,
                    int& second) {
    // Only the exact 19-character form passes: digits everywhere except the separators at offsets
    // 4, 7, 10, 13 and 16.
    if (text.size() != 19) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool sep = i == 4 || i == 7 || i == 10 || i == 13 || i == 16;
        if (sep) {
            const char want = i == 10 ? ' ' : (i < 10 ? '-' : ':');
            if (c != want) return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    // stoi cannot throw here, because the loop has already checked that every field is digits
    // only.
    auto num = [&](std::size_t at, std::size_t len) { return std::stoi(text.substr(at, len)); };
    year = num(0, 4);
    month = num(5, 2);
    day = num(8, 2);
    hour = num(11, 2);
    minute = num(14, 2);
    second = num(17, 2);
    // Digit fields cannot be negative, so hour, minute and second need only upper bounds. A day 31
    // in a 30-day month fails through DaysInMonth.
    return month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month) && hour < 24 &&
           minute < 60 && second < 60;
}

bool CheckClockSetting(const std::string& text, std::string& error) {
    // now is accepted before the form is checked.
    if (text == "now") return true;
    int y, mo, d, h, mi, s;
    if (!ParseClockText(text, y, mo, d, h, mi, s)) {
        error = "--set takes now or \"YYYY-MM-DD hh:mm:ss\", not '" + text + "'";
        return false;
    }
    // The reader keeps the year as one byte after 2000: 1999 would come back as 2255.
    if (y < ReaderFirstYear || y > ReaderLastYear) {
        error = "--set takes a date from " + std::to_string(ReaderFirstYear) + "-01-01 to " +
                std::to_string(ReaderLastYear) + "-12-31, not '" + text + "'";
        return false;
    }
    return true;
}

bool ParseCliOptions(const std::vector<std::string>& args, TCliOptions& o, std::string& error) {
    // Reset so nothing from an earlier call survives, since the parser binds straight into o.
    o = TCliOptions{};
    auto app = MakeParser(o);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app->parse(reversed);
    } catch (const CLI::CallForHelp&) {
        // Reset again so options parsed before the help flag are dropped; only Help and HelpText
        // are set.
        o = TCliOptions{};
        o.Help = true;
        // The help of the command given, when one was.
        o.HelpText = app->help();
        return true;
    } catch (const CLI::ParseError& e) {
        // CLI11's own message, for example for a missing --out or a value the validator refused.
        error = e.what();
        return false;
    }
    // --version needs no command.
    if (o.Version) return true;
    if (o.Command == ECliCommand::None) {
        error = "no command given";
        return false;
    }
    // SetClock is bound only under clock, so this checks clock --set and nothing else.
    if (o.SetClock && !CheckClockSetting(*o.SetClock, error)) return false;
    if (o.Command == ECliCommand::Measure) {
        // Counts the sources given. --config a.bin --rfid makes 2 and fails, and giving none makes
        // 0 and fails too.
        const int sources = (!o.ConfigFile.empty() ? 1 : 0) + (o.Stored ? 1 : 0) + (o.Rfid ? 1 : 0);
        if (sources != 1) {
            error = "measure needs exactly one of --config FILE.bin, --stored N and --rfid";
            return false;
        }
    }
    return true;
}
