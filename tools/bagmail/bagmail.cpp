// The bagmail command line: the two commands, their options and the help.
#include "tools/bagmail/bagmail.h"

#include <cerrno>
#include <optional>
#include <string_view>
#include <sys/resource.h>

#include <glib.h>
#include <gmime/gmime.h>

#include "bag/runtime/console.h"
#include "bag/codec/key.h"
#include "bag/runtime/stop_signals.h"
#include "support/standard_options.h"
#include "tools/bagmail/export_run.h"
#include "tools/bagmail/import_run.h"
#include "tools/bagmail/shown_text.h"

namespace bagmail {

namespace {

// The short form that follows every complaint of usage(). kHelp opens with the same two lines, so
// a changed option has to be changed in both.
constexpr std::string_view kUsage =
    "Usage: bagmail export --mbox FILE|--maildir DIR|--eml DIR [--date DATE] [--key KEY] MAILBAG\n"
    "       bagmail import --list ENV.LST MESSAGE...\n";

constexpr std::string_view kHelp =
    "Usage: bagmail export --mbox FILE|--maildir DIR|--eml DIR [--date DATE] [--key KEY] MAILBAG\n"
    "       bagmail import --list ENV.LST MESSAGE...\n"
    "\n"
    "export turns every message of every bag of the mailbag (its envelope lines\n"
    "up to <END OF MESSAGE> and the files its entries name) into an Internet\n"
    "message: TO:, CC:, BCC:, FROM: and SUBJECT: lines become those headers,\n"
    "every other line a header of its own, the body a text/plain part in UTF-8,\n"
    "every other file an attachment under its DOS name. The messages are\n"
    "appended to an mbox (mboxrd, under a lock), delivered into a Maildir, or\n"
    "written as one .eml file each, named after a digest of the message. The\n"
    "date is DATE (ISO 8601 such as 2024-05-01T09:30:00Z, or as in a Date\n"
    "header) or else the mailbag's modification time; KEY is the key the bags\n"
    "were packed with. Damaged sections are reported and the rest exported.\n"
    "\n"
    "import turns .eml files or mboxes into the envelope list ENV.LST (which\n"
    "must not exist yet) and files beside it, ready for packsack: the headers\n"
    "become envelope lines, the text body a DOS text file in code page 437,\n"
    "every attachment a file with a unique 8.3 name. Every limit of a bag is\n"
    "checked before anything is written.\n"
    "\n"
    "Exit status: 0 when everything was converted whole; 1 after a wrong\n"
    "argument list, a file that could not be read or written, a damaged\n"
    "mailbag or message, a limit of the format exceeded, or a termination\n"
    "signal.\n";

// Gives 1, the status that the help names for a wrong argument list, so that a caller can report
// and leave in one return statement.
int usage(std::string_view why)
{
    bag::say("bagmail: " + std::string(why) + "\n" + std::string(kUsage));
    return 1;
}

// A date from the command line: ISO 8601 (a date alone is its midnight,
// UTC), a Date header's form, or @ and seconds since 1970.
std::optional<std::time_t> parse_date(const std::string& text)
{
    // "@86400" gives 86400, which is 1970-01-02 00:00 UTC. A lone "@" is left to the date parsers
    // below.
    if (text.size() > 1 && text[0] == '@') {
        char* end = nullptr;
        // strtoll tells an overflow only through errno and never clears it, so an old ERANGE would
        // make a good number look too large.
        errno = 0;
        const long long seconds = std::strtoll(text.c_str() + 1, &end, 10);
        // The number must reach the end of the text: "@12x" stops at the "x" and "@x" before it,
        // and neither is a date.
        if (end && *end == '\0' && errno != ERANGE)
            return static_cast<std::time_t>(seconds);
        return std::nullopt;
    }
    std::string iso = text;
    // The ISO parser of GLib wants a time as well, so "2024-05-01" becomes "2024-05-01T00:00:00Z".
    // The header parser further down still gets the text as it was typed.
    if (iso.size() == 10 && iso[4] == '-' && iso[7] == '-')
        iso += "T00:00:00Z";
    // UTC applies only to an ISO time that names no zone of its own; without it GLib would refuse
    // such a time.
    GTimeZone* utc = g_time_zone_new_utc();
    GDateTime* when = g_date_time_new_from_iso8601(iso.c_str(), utc);
    g_time_zone_unref(utc);
    if (!when)
        when = g_mime_utils_header_decode_date(text.c_str());
    if (!when)
        return std::nullopt;
    const std::time_t result = g_date_time_to_unix(when);
    g_date_time_unref(when);
    return result;
}

int export_command(const std::vector<std::string>& args, bag::CodecPath codec)
{
    ExportSettings settings;
    settings.codec = codec;
    bool have_target = false;
    std::vector<std::string> rest;
    // Arguments 0 and 1 are the program and the command. Options and the mailbag may come in any
    // order, as whatever is no option is gathered in `rest` and counted at the end.
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool takes_value = a == "--mbox" || a == "--maildir" || a == "--eml" || a == "--date" || a == "--key";
        if (!takes_value) {
            if (a.starts_with("--"))
                return usage("unknown option " + shown_utf8(a));
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size())
            return usage(a + " needs a value");
        // The next argument is the value whatever it looks like: "--mbox --eml" names an mbox
        // called "--eml".
        const std::string& value = args[++i];
        if (a == "--date") {
            settings.date = parse_date(value);
            if (!settings.date)
                return usage("not a date: " + shown_utf8(value));
            // The export run checks the range only for a mailbag's modification time and uses a
            // given date as it is, so a date outside the range has to be stopped here.
            if (!is_mail_date(*settings.date))
                return usage("the date " + shown_utf8(value) + " lies outside the years 1900 to 9999 that a Date header can carry");
        } else if (a == "--key") {
            settings.offset = bag::key_offset(value);
            // A refused key has a message of its own, printed without the usage lines, and ends
            // the command before the mailbag is opened.
            if (!bag::offset_is_usable(settings.offset)) {
                bag::say(bag::kUnusableKeyMessage);
                return 1;
            }
        } else {
            // A second target is refused even when it repeats the first option, whereas a repeated
            // --date or --key replaces the earlier value.
            if (have_target)
                return usage("give one of --mbox, --maildir and --eml");
            have_target = true;
            settings.target = a == "--mbox" ? Target::mbox : a == "--maildir" ? Target::maildir : Target::eml;
            settings.target_path = value;
        }
    }
    if (!have_target)
        return usage("export needs --mbox, --maildir or --eml");
    if (rest.size() != 1)
        return usage("export takes one mailbag");
    settings.mailbag = rest.front();
    return run_export(settings);
}

int import_command(const std::vector<std::string>& args)
{
    ImportSettings settings;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--list") {
            if (i + 1 >= args.size())
                return usage("--list needs a value");
            // An empty path stands for "not given yet", here and in the check after the loop.
            if (!settings.list.empty())
                return usage("give --list once");
            settings.list = args[++i];
        } else if (a.starts_with("--") && a.size() > 2) {
            return usage("unknown option " + shown_utf8(a));
        } else {
            // The messages keep the order of the command line.
            settings.messages.push_back(a);
        }
    }
    if (settings.list.empty())
        return usage("import needs --list ENV.LST");
    if (settings.messages.empty())
        return usage("import needs at least one message file");
    return run_import(settings);
}

// A message may hold hundreds of attachments, each read from a file of
// its own while the message is written.
void raise_open_file_limit()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        // Only the soft limit is raised, which needs no privilege: with a hard limit of 4096 it
        // becomes 4096, with 1048576 it becomes 65536. A failure is ignored and the run goes on
        // under the old limit.
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int run(const std::vector<std::string>& args, bag::CodecPath codec)
{
    // Comes before the count of arguments is checked, so that a standard option works without a
    // command.
    if (const std::optional<int> status = support::standard_option(args, "bagmail", kHelp))
        return *status;
    // From here on a termination signal is noticed where the code asks stop_requested(), which
    // lets an export cut an mbox back and remove its temporary files before it ends.
    bag::install_stop_signals(bag::StopMode::at_checks);
    if (args.size() < 2)
        return usage("give a command: export or import");
    raise_open_file_limit();
    // GMime must be set up before its first use, which for an export can be as early as
    // parse_date().
    g_mime_init();
    int status = 0;
    if (args[1] == "export")
        status = export_command(args, codec);
    else if (args[1] == "import")
        status = import_command(args);
    else
        status = usage("unknown command " + shown_utf8(args[1]));
    // Both commands and the usage errors come through here, so buffered output is written out
    // before the status is handed back.
    std::fflush(stdout);
    return status;
}

} // namespace bagmail
