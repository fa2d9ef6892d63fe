// The two targets that are folders: a Maildir and a folder of .eml files.
// Each folder is opened once, without following a link at its name and
// only when it is the run's user's own (own_folder.h); every file is then
// made, compared, linked and renamed relative to the folders' descriptors,
// so a link that another user puts in their place later leads nowhere.
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

#include "bag/runtime/stop_signals.h"
#include "bag/runtime/temp_files.h"
#include "tools/bagmail/delivery.h"
#include "tools/bagmail/own_folder.h"

namespace bagmail {

namespace {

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

bool open_folder(int at, const std::string& name, const std::string& shown_path, mode_t mode,
                 support::UniqueFd& folder)
{
    std::string cause;
    if (open_own_folder(at, name, mode, folder, cause))
        return true;
    return say_failed("open folder", shown_path, cause);
}

class MaildirDelivery : public Delivery {
public:
    explicit MaildirDelivery(std::string dir) : dir_(std::move(dir)) {}

    bool open() override
    {
        return open_folder(AT_FDCWD, dir_, dir_, 0700, top_) &&
               open_folder(top_.get(), "tmp", dir_ + "/tmp", 0700, tmp_) &&
               open_folder(top_.get(), "new", dir_ + "/new", 0700, new_) &&
               open_folder(top_.get(), "cur", dir_ + "/cur", 0700, cur_);
    }

    bool deliver(const BuiltMessage& message) override
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = maildir_name(++count_);
            const std::string temp = dir_ + "/tmp/" + name;
            const int fd = ::openat(tmp_.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                    0600);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd < 0)
                return say_failed("write file", temp, errno);
            bag::TempFileGuard guard(temp);
            bool ok = write_message(message.message.get(), fd) && ::fsync(fd) == 0;
            int error = errno;
            ok = ::close(fd) == 0 && ok;
            if (ok && !bag::stop_requested() && ::linkat(tmp_.get(), name.c_str(), new_.get(), name.c_str(), 0) == 0) {
                ::unlinkat(tmp_.get(), name.c_str(), 0);
                return true;
            }
            error = ok ? errno : error;
            ::unlinkat(tmp_.get(), name.c_str(), 0);
            if (!ok || bag::stop_requested() || error != EEXIST)
                return say_failed("deliver into", dir_, error);
        }
        return say_failed("deliver into", dir_, EEXIST);
    }

    bool close() override { return true; }

private:
    std::string dir_;
    support::UniqueFd top_, tmp_, new_, cur_;
    int count_ = 0;
};

class EmlDelivery : public Delivery {
public:
    explicit EmlDelivery(std::string dir) : dir_(std::move(dir)) {}

    // Files half written by a run that was killed go first.
    bool open() override
    {
        if (!open_folder(AT_FDCWD, dir_, dir_, 0777, folder_))
            return false;
        bag::remove_stale_temp_files(dir_ + "/");
        return true;
    }

    // The name is the message's digest, so the same message exported again
    // lands on its own file: that file is left as it is when it holds the
    // same bytes and is the run's user's own, with a new file's permission
    // bits (nobody else can have changed it, nor can later); anything else
    // at the name (another user's file, a link, a message that differs) is
    // replaced whole.
    bool deliver(const BuiltMessage& message) override
    {
        const std::string name = message.id_digest.substr(0, 16) + ".eml";
        const std::string target = dir_ + "/" + name;
        const std::string prefix = dir_ + "/";
        support::UniqueFd out;
        int error = 0;
        const std::string temp = bag::make_temp_file(prefix, [&](const std::string& path) {
            out.reset(::openat(folder_.get(), path.substr(prefix.size()).c_str(),
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
            return out.valid() ? 0 : errno;
        }, error);
        if (temp.empty())
            return say_failed("write file", target, error);
        const std::string temp_name = temp.substr(prefix.size());
        bool ok = write_message(message.message.get(), out.get());
        error = errno;
        if (ok && !bag::stop_requested()) {
            support::UniqueFd old;
            if (open_own_file(folder_.get(), name, old) && same_bytes(out.get(), old.get())) {
                ::unlinkat(folder_.get(), temp_name.c_str(), 0);
                bag::forget_temp_file(temp);
                return true;
            }
            ok = out.close();
            error = errno;
            ok = ok && ::renameat(folder_.get(), temp_name.c_str(), folder_.get(), name.c_str()) == 0;
            error = ok ? 0 : errno;
        }
        if (!ok || bag::stop_requested())
            ::unlinkat(folder_.get(), temp_name.c_str(), 0);
        bag::forget_temp_file(temp);
        return ok && !bag::stop_requested() ? true : say_failed("write file", target, error);
    }

    bool close() override { return true; }

private:
    std::string dir_;
    support::UniqueFd folder_;
};

} // namespace

std::unique_ptr<Delivery> maildir_delivery(const std::string& dir) { return std::make_unique<MaildirDelivery>(dir); }

std::unique_ptr<Delivery> eml_delivery(const std::string& dir) { return std::make_unique<EmlDelivery>(dir); }

} // namespace bagmail
