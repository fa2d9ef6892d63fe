// One message of a bag as an Internet message: its envelope lines as
// headers, its body as a text/plain part in UTF-8, every other file it
// names as an attachment under its DOS name, with a date and a Message-ID
// derived from its content. The files' bytes stay on disk: GMime encodes
// them from file streams while the message is written.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include <gmime/gmime.h>

#include "tools/bagmail/bag_reader.h"
#include "tools/bagmail/gobject_ptr.h"
#include "tools/bagmail/media_type.h"
#include "tools/bagmail/work_dir.h"

namespace bagmail {

// One entry of a message (an entry line holding "*" is more than one, as
// packsack splits it) and the section that carries its file, or null when
// the bag carries none.
struct BagEntry {
    std::string text;
    const Section* section = nullptr;
};

// A message's envelope lines (PC text, without line ends, the end marker
// left out) and its entries in their order.
struct BagMessage {
    int bag = 0;
    int number = 0;            // within its bag, from 1
    std::string info;          // the bag's info line
    std::vector<std::string> lines;
    std::vector<BagEntry> entries;
};

struct BuiltMessage {
    GPtr<GMimeMessage> message;
    std::string id_digest;     // the hexadecimal digest that the Message-ID is made of
    std::string sender;        // the From header's text, for an mbox's "From " line
    std::time_t date = 0;
    bool has_body = false;
};

class MessageBuilder {
public:
    MessageBuilder(const WorkDir& work, std::time_t date) : work_(work), date_(date) {}

    // False, with a message printed, when the body's text could not be
    // staged in the work folder.
    bool build(const BagMessage& source, BuiltMessage& out);

private:
    GPtr<GMimeObject> body_part(const Section& section, bool alone, bool& ok);
    GPtr<GMimeObject> attachment(const Section& section, const std::string& name);

    const WorkDir& work_;
    std::time_t date_;
    MediaTypes types_;
    int bodies_ = 0;
};

} // namespace bagmail
