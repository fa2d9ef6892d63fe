// Where exported messages go: appended to an mbox, delivered into a
// Maildir, or written as one .eml file each. No reader ever sees part of a
// message: an mbox is appended to under the tools' exclusive lock and cut
// back to its former length when a write fails or a signal comes; a Maildir
// message is written in tmp/ and linked into new/ once whole; an .eml file
// is written beside its name and renamed onto it. The folders of the last
// two are never reached through a link, nor taken when another user's
// (own_folder.h).
#pragma once

#include <memory>
#include <string>

#include "tools/bagmail/message_builder.h"
#include "tools/bagmail/work_dir.h"

namespace bagmail {

class Delivery {
public:
    virtual ~Delivery() = default;
    // Prepares the target (locks the mbox, makes the folders); false, with
    // a message printed, when the target cannot take mail.
    virtual bool open() = 0;
    // False, with a message printed, when the message could not be put in
    // place; the target then holds nothing of it.
    virtual bool deliver(const BuiltMessage& message) = 0;
    // Ends the run's writes; false when they could not be completed (an
    // mbox is then back at its former length).
    virtual bool close() = 0;
    // After a termination signal: takes back what the run put in an mbox.
    virtual void cancel() {}
};

std::unique_ptr<Delivery> mbox_delivery(const std::string& path, const WorkDir& work);
std::unique_ptr<Delivery> maildir_delivery(const std::string& dir);
std::unique_ptr<Delivery> eml_delivery(const std::string& dir);

// Writes a message to an open file descriptor; false when a write failed.
bool write_message(GMimeMessage* message, int fd);

// "Failed to WHAT: PATH (CAUSE)", unless a termination signal ended the
// run; gives false.
bool say_failed(const std::string& what, const std::string& path, const std::string& cause);
bool say_failed(const std::string& what, const std::string& path, int error);

} // namespace bagmail
