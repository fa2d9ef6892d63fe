// The export run: the mailbag under a shared lock, bag by bag into the
// work folder, then message by message through the builder to the target.
#include "tools/bagmail/export_run.h"

#include <map>
#include <set>
#include <sys/stat.h>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/envelope.h"
#include "bag/runtime/input_kind.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/path.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"
#include "tools/bagmail/bag_reader.h"
#include "tools/bagmail/delivery.h"
#include "tools/bagmail/envelope_headers.h"
#include "tools/bagmail/message_builder.h"
#include "tools/bagmail/shown_text.h"
#include "tools/bagmail/work_dir.h"

namespace bagmail {

namespace {

// The most envelope lines, the most characters of them, and the most
// entries that one message may have; the rest of a longer one is left out
// and reported, so that a message is held in bounded memory (each header
// costs GMime about 2 KiB, and its encoded words up to nine bytes for a
// character).
constexpr std::size_t kMaxMessageLines = 1000;
constexpr std::size_t kMaxMessageText = 256 * 1024;
constexpr std::size_t kMaxMessageEntries = 10000;

std::string where(const BagMessage& m)
{
    return "message " + std::to_string(m.number) + " of bag " + std::to_string(m.bag);
}

// Hands out the sections of a bag to its entries: an entry takes the next
// section of its name, or the last one again when the bag carries its file
// once for more entries; an entry whose name no section has takes the next
// section whose name no entry has (a fragment passed on keeps its own
// header line, which may name its file otherwise).
class SectionMatcher {
public:
    explicit SectionMatcher(const ReadBag& bag, const std::set<std::string>& named)
    {
        for (const Section& s : bag.sections) {
            if (named.count(s.name))
                by_name_[s.name].push_back(&s);
            else
                orphans_.push_back(&s);
        }
    }

    const Section* take(const std::string& name)
    {
        auto found = by_name_.find(name);
        if (found != by_name_.end()) {
            Queue& q = found->second;
            const Section* s = q.sections[std::min(q.next, q.sections.size() - 1)];
            ++q.next;
            return s;
        }
        if (next_orphan_ < orphans_.size())
            return orphans_[next_orphan_++];
        return nullptr;
    }

    // The sections that no entry took.
    std::vector<const Section*> left_over() const
    {
        std::vector<const Section*> left(orphans_.begin() + static_cast<std::ptrdiff_t>(next_orphan_), orphans_.end());
        for (const auto& [name, q] : by_name_)
            for (std::size_t i = q.next; i < q.sections.size(); ++i)
                left.push_back(q.sections[i]);
        return left;
    }

private:
    struct Queue {
        std::vector<const Section*> sections;
        std::size_t next = 0;
        void push_back(const Section* s) { sections.push_back(s); }
    };
    std::map<std::string, Queue> by_name_;
    std::vector<const Section*> orphans_;
    std::size_t next_orphan_ = 0;
};

class Exporter {
public:
    explicit Exporter(const ExportSettings& settings) : settings_(settings) {}
    int run();

private:
    bool export_bag(const ReadBag& bag);
    bool send(BagMessage& message);
    int stopped();

    const ExportSettings& settings_;
    WorkDir work_;
    std::unique_ptr<Delivery> delivery_;
    std::optional<MessageBuilder> builder_;
    bool failed_ = false;
};

int Exporter::stopped()
{
    if (delivery_)
        delivery_->cancel();
    bag::remove_own_temp_files();
    bag::say(bag::kStoppedMessage);
    return bag::kStoppedStatus;
}

int Exporter::run()
{
    const std::string& path = settings_.mailbag;
    if (bag::is_refused_input(path)) {
        bag::say(bag::not_file_or_pipe(shown_utf8(path)));
        return 1;
    }
    // Mail appended to the mailbag being read would be read again.
    if (settings_.target == Target::mbox && bag::same_file(settings_.target_path, path)) {
        bag::say("The mbox " + shown_utf8(settings_.target_path) + " is the mailbag itself\n");
        return 1;
    }
    bag::RunLock lock;
    if (lock.acquire(path, bag::LockKind::shared, false) == bag::LockResult::busy) {
        bag::say(bag::in_use_by_another_run(shown_utf8(path)));
        return 1;
    }
    if (bag::stop_requested())
        return stopped();
    bag::InFile in(path, bag::Mode::text);
    if (!in.is_open()) {
        bag::say(bag::not_valid_input(shown_utf8(path)));
        return 1;
    }
    std::time_t date = 0;
    if (settings_.date) {
        date = *settings_.date;
    } else {
        struct stat st {};
        date = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
        if (!is_mail_date(date)) {
            bag::say("The modification time of " + shown_utf8(path) +
                     " lies outside the years 1900 to 9999 that a Date header can carry; give a date with --date\n");
            return 1;
        }
    }
    if (!work_.make()) {
        bag::say("Failed to make a work folder in $TMPDIR (" + bag::error_text(work_.error()) + ")\n");
        return 1;
    }
    builder_.emplace(work_, date);
    switch (settings_.target) {
    case Target::mbox:
        delivery_ = mbox_delivery(settings_.target_path, work_);
        break;
    case Target::maildir:
        delivery_ = maildir_delivery(settings_.target_path);
        break;
    case Target::eml:
        delivery_ = eml_delivery(settings_.target_path);
        break;
    }
    if (!delivery_->open())
        return bag::stop_requested() ? stopped() : 1;

    BagReader reader(in, work_, settings_.offset, settings_.codec);
    ReadBag bag;
    int bags = 0;
    while (reader.next(bag)) {
        ++bags;
        if (!export_bag(bag) && bag::stop_requested())
            break;
        for (const Section& s : bag.sections)
            ::unlink(s.path.c_str());
        if (!bag.envelope_path.empty())
            ::unlink(bag.envelope_path.c_str());
    }
    if (bag::stop_requested())
        return stopped();
    if (in.failed()) {
        bag::say(bag::could_not_be_read(shown_utf8(path), in.error()));
        failed_ = true;
    } else if (bags == 0) {
        bag::say("Didn't find <START OF BAG>\n");
        failed_ = true;
    }
    if (!delivery_->close())
        failed_ = true;
    return failed_ || reader.damaged() ? 1 : 0;
}

bool Exporter::export_bag(const ReadBag& bag)
{
    if (bag.envelope_path.empty())
        return true;
    // First the names that entries give, to tell the sections that no
    // entry names.
    std::set<std::string> named;
    {
        bag::InFile lines(bag.envelope_path, bag::Mode::binary);
        std::string line;
        while (lines.read_line(line, bag::kReadSize)) {
            if (!bag::is_entry(line))
                continue;
            for (const std::string& entry : entries_of(bag::line_text(line)))
                named.insert(bag::path_tail(entry));
        }
    }
    SectionMatcher matcher(bag, named);

    bag::InFile lines(bag.envelope_path, bag::Mode::binary);
    BagMessage message;
    message.bag = bag.number;
    message.info = bag.info;
    message.number = 1;
    bool too_long = false;
    std::size_t text_size = 0;
    std::string line;
    while (lines.read_line(line, bag::kReadSize)) {
        const std::string_view text = bag::line_text(line);
        if (text.starts_with(bag::kEndOfMessage)) {
            // An end line with more on it keeps what it holds.
            if (text != bag::kEndOfMessage && !too_long)
                message.lines.emplace_back(text);
            if (!send(message))
                return false;
            message.lines.clear();
            message.entries.clear();
            ++message.number;
            too_long = false;
            text_size = 0;
            continue;
        }
        // Past the bound, lines are left out, but entries still bring
        // their files, up to a bound of their own.
        if (too_long || message.lines.size() >= kMaxMessageLines || text_size + text.size() > kMaxMessageText) {
            if (!too_long)
                bag::say("Too many envelope lines in " + where(message) + "; those past the " +
                         std::to_string(kMaxMessageLines) + "th line or " + std::to_string(kMaxMessageText / 1024) +
                         " KiB are left out\n");
            too_long = true;
            failed_ = true;
        } else {
            message.lines.emplace_back(text);
            text_size += text.size();
        }
        if (!bag::is_entry(text) || message.entries.size() >= kMaxMessageEntries)
            continue;
        for (std::string& entry : entries_of(text)) {
            const Section* section = matcher.take(bag::path_tail(entry));
            if (!section)
                bag::say("No file in the bag for " + shown(entry) + " (" + where(message) + ")\n");
            message.entries.push_back({std::move(entry), section});
        }
    }
    // After a termination signal the lines stop coming: what was read is
    // no message of its own.
    if (bag::stop_requested())
        return false;
    if (!message.lines.empty()) {
        bag::say("No <END OF MESSAGE> after the last lines of bag " + std::to_string(bag.number) +
                 "; they are exported as one message\n");
        if (!send(message))
            return false;
    }
    for (const Section* s : matcher.left_over()) {
        bag::say("File " + shown(s->name) + " of bag " + std::to_string(bag.number) +
                 " is named by no entry; not exported\n");
        failed_ = true;
    }
    return true;
}

bool Exporter::send(BagMessage& message)
{
    if (bag::stop_requested())
        return false;
    BuiltMessage built;
    if (!builder_->build(message, built)) {
        failed_ = true;
        return !bag::stop_requested();
    }
    if (!delivery_->deliver(built)) {
        failed_ = true;
        return !bag::stop_requested();
    }
    return true;
}

} // namespace

int run_export(const ExportSettings& settings) { return Exporter(settings).run(); }

} // namespace bagmail
