// The mbox target and what the targets share. The mbox is written as
// mboxrd: every line of a message that begins "From " after any number of
// '>' gets one '>' more, so a reader that takes one away gets the message
// back as it was, and each message ends with an empty line before the next
// "From ".
#include "tools/bagmail/delivery.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/stop_signals.h"
#include "tools/bagmail/shown_text.h"

namespace bagmail {

bool say_failed(const std::string& what, const std::string& path, const std::string& cause)
{
    // After a termination signal the run's reads and writes fail on
    // purpose: the signal's own message tells the run's end.
    if (!bag::stop_requested())
        bag::say("Failed to " + what + ": " + shown(path) + " (" + cause + ")\n");
    return false;
}

bool say_failed(const std::string& what, const std::string& path, int error)
{
    return say_failed(what, path, bag::error_text(error));
}

namespace {

// The address for an mbox's "From " line: the one in angle brackets, a
// From text that is one word, else a stand-in; never a blank in it.
std::string envelope_sender(const std::string& from)
{
    std::string address = from;
    const auto open = from.find('<');
    const auto close = from.find('>', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos)
        address = from.substr(open + 1, close - open - 1);
    const auto first = address.find_first_not_of(" \t");
    const auto last = address.find_last_not_of(" \t");
    address = first == std::string::npos ? "" : address.substr(first, last - first + 1);
    for (char c : address)
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 127)
            return "MAILER-DAEMON";
    return address.empty() ? "MAILER-DAEMON" : address;
}

std::string from_line(const BuiltMessage& message)
{
    std::tm tm {};
    const std::time_t when = message.date;
    ::gmtime_r(&when, &tm);
    char date[64];
    std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &tm);
    return "From " + envelope_sender(message.sender) + " " + date + "\n";
}

class MboxDelivery : public Delivery {
public:
    MboxDelivery(std::string path, const WorkDir& work) : path_(std::move(path)), work_(work) {}

    bool open() override
    {
        if (!bag::lock_for_append(lock_, path_))
            return false;
        // Only a file is appended to: opening a pipe at the name would
        // wait for a reader that may never come. The lock has made the
        // file when it was missing, so what stands at the name now is
        // what the append opens (a link is refused by the open).
        struct stat st {};
        if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            return say_failed("open mbox", path_, "not a regular file");
        if (!out_.open(path_, bag::Mode::binary, bag::Disposition::append))
            return say_failed("open mbox", path_, out_.error());
        if (::fstat(out_.descriptor(), &st) != 0 || !S_ISREG(st.st_mode)) {
            out_.close();
            return say_failed("open mbox", path_, "not a regular file");
        }
        // The next "From " line must follow an empty line.
        const std::int64_t length = out_.length_at_open();
        if (length > 0) {
            bag::InFile tail(path_, bag::Mode::binary);
            tail.seek(length >= 2 ? length - 2 : 0);
            std::string end;
            for (int c; (c = tail.get()) >= 0;)
                end.push_back(static_cast<char>(c));
            if (end.back() != '\n')
                out_.write("\n\n");
            else if (end.size() == 2 && end != "\n\n")
                out_.write("\n");
        }
        return true;
    }

    bool deliver(const BuiltMessage& message) override
    {
        const std::string staged = work_.file("message");
        const int fd = ::open(staged.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return say_failed("write file", staged, errno);
        const bool written = write_message(message.message.get(), fd);
        const int error = errno;
        ::close(fd);
        if (!written)
            return say_failed("write file", staged, error);
        out_.write(from_line(message));
        bag::InFile in(staged, bag::Mode::binary);
        std::string line;
        bool line_start = true;
        bool ended = true;
        while (in.read_line(line, bag::kReadSize)) {
            if (line_start) {
                const auto first = line.find_first_not_of('>');
                if (first != std::string::npos && line.compare(first, 5, "From ") == 0)
                    out_.put('>');
            }
            out_.write(line);
            line_start = line.back() == '\n';
            ended = line_start;
            if (bag::stop_requested())
                return false;
        }
        out_.write(ended ? "\n" : "\n\n");
        if (in.failed())
            return say_failed("read file", staged, in.error());
        return true;
    }

    bool close() override
    {
        if (out_.flush()) {
            out_.close();
            return true;
        }
        const int error = out_.error();
        cancel();
        return say_failed("write mbox", path_, error);
    }

    void cancel() override
    {
        if (out_.is_open())
            out_.truncate(out_.length_at_open());
        out_.close();
    }

private:
    std::string path_;
    const WorkDir& work_;
    bag::RunLock lock_;
    bag::OutFile out_;
};

} // namespace

bool write_message(GMimeMessage* message, int fd)
{
    GMimeStream* stream = g_mime_stream_fs_new(fd);
    g_mime_stream_fs_set_owner(GMIME_STREAM_FS(stream), FALSE);
    const bool ok = g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, stream) >= 0 &&
                    g_mime_stream_flush(stream) == 0;
    g_object_unref(stream);
    return ok;
}

std::unique_ptr<Delivery> mbox_delivery(const std::string& path, const WorkDir& work)
{
    return std::make_unique<MboxDelivery>(path, work);
}

} // namespace bagmail
