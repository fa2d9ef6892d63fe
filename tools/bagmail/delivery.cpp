// The three targets of an export. The mbox is written as mboxrd: every
// line of a message that begins "From " after any number of '>' gets one
// '>' more, so a reader that takes one away gets the message back as it
// was, and each message ends with an empty line before the next "From ".
#include "tools/bagmail/delivery.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bag/runtime/console.h"
#include "bag/runtime/dos_file.h"
#include "bag/runtime/messages.h"
#include "bag/runtime/run_lock.h"
#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"

namespace bagmail {

namespace {

bool say_failed(const std::string& what, const std::string& path, int error)
{
    bag::say("Failed to " + what + ": " + path + " (" + bag::error_text(error) + ")\n");
    return false;
}

// A folder that exists or could be made, with `mode` under the umask.
bool ensure_dir(const std::string& path, mode_t mode = 0700)
{
    if (::mkdir(path.c_str(), mode) == 0)
        return true;
    struct stat st {};
    if (errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return true;
    return say_failed("make folder", path, errno == EEXIST ? ENOTDIR : errno);
}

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
        if (!out_.open(path_, bag::Mode::binary, bag::Disposition::append))
            return say_failed("open mbox", path_, out_.error());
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

// A Maildir message's unique name: the time, microseconds, process and a
// count, and the host, as the delivery protocol has it.
std::string maildir_name(int count)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    char host[256] = "localhost";
    ::gethostname(host, sizeof host - 1);
    std::string safe_host;
    for (const char* p = host; *p; ++p) {
        if (*p == '/')
            safe_host += "\\057";
        else if (*p == ':')
            safe_host += "\\072";
        else
            safe_host += *p;
    }
    return std::to_string(micro / 1000000) + ".M" + std::to_string(micro % 1000000) + "P" +
           std::to_string(::getpid()) + "Q" + std::to_string(count) + "." + safe_host;
}

class MaildirDelivery : public Delivery {
public:
    explicit MaildirDelivery(std::string dir) : dir_(std::move(dir)) {}

    bool open() override
    {
        return ensure_dir(dir_) && ensure_dir(dir_ + "/tmp") && ensure_dir(dir_ + "/new") &&
               ensure_dir(dir_ + "/cur");
    }

    bool deliver(const BuiltMessage& message) override
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = maildir_name(++count_);
            const std::string temp = dir_ + "/tmp/" + name;
            const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return say_failed("write file", temp, errno);
            bag::TempFileGuard guard(temp);
            bool ok = write_message(message.message.get(), fd) && ::fsync(fd) == 0;
            int error = errno;
            ok = ::close(fd) == 0 && ok;
            if (ok && !bag::stop_requested() && ::link(temp.c_str(), (dir_ + "/new/" + name).c_str()) == 0) {
                ::unlink(temp.c_str());
                return true;
            }
            error = ok ? errno : error;
            ::unlink(temp.c_str());
            if (!ok || bag::stop_requested() || error != EEXIST)
                return bag::stop_requested() ? false : say_failed("deliver into", dir_, error);
        }
        return say_failed("deliver into", dir_, EEXIST);
    }

    bool close() override { return true; }

private:
    std::string dir_;
    int count_ = 0;
};

bool same_content(const std::string& a, const std::string& b)
{
    bag::InFile x(a, bag::Mode::binary);
    bag::InFile y(b, bag::Mode::binary);
    if (!x.is_open() || !y.is_open() || x.regular_size() != y.regular_size())
        return false;
    const unsigned char* p = nullptr;
    std::string held;
    for (;;) {
        const std::size_t n = x.read_in_place(p, bag::kReadSize);
        held.assign(reinterpret_cast<const char*>(p), n);
        std::string other(n, '\0');
        if (y.read(other.data(), n) != n || other != held)
            return false;
        if (n == 0)
            return true;
    }
}

class EmlDelivery : public Delivery {
public:
    explicit EmlDelivery(std::string dir) : dir_(std::move(dir)) {}

    // Files half written by a run that was killed go first.
    bool open() override
    {
        if (!ensure_dir(dir_, 0777))
            return false;
        bag::remove_stale_temp_files(dir_ + "/");
        return true;
    }

    // The name is the message's digest, so the same message exported again
    // lands on its own file: an identical file is left as it is, and one
    // that differs (another date) is replaced whole.
    bool deliver(const BuiltMessage& message) override
    {
        const std::string target = dir_ + "/" + message.id_digest.substr(0, 16) + ".eml";
        int fd = -1;
        int error = 0;
        const std::string temp = bag::make_temp_file(dir_ + "/", [&](const std::string& name) {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            return fd < 0 ? errno : 0;
        }, error);
        if (temp.empty())
            return say_failed("write file", target, error);
        bool ok = write_message(message.message.get(), fd);
        error = errno;
        ok = ::close(fd) == 0 && ok;
        if (ok && !bag::stop_requested()) {
            if (same_content(temp, target)) {
                ::unlink(temp.c_str());
                bag::forget_temp_file(temp);
                return true;
            }
            ok = ::rename(temp.c_str(), target.c_str()) == 0;
            error = errno;
        }
        if (!ok)
            ::unlink(temp.c_str());
        bag::forget_temp_file(temp);
        return ok || bag::stop_requested() ? ok : say_failed("write file", target, error);
    }

    bool close() override { return true; }

private:
    std::string dir_;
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

std::unique_ptr<Delivery> maildir_delivery(const std::string& dir) { return std::make_unique<MaildirDelivery>(dir); }

std::unique_ptr<Delivery> eml_delivery(const std::string& dir) { return std::make_unique<EmlDelivery>(dir); }

} // namespace bagmail
