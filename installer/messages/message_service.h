// GetMessage: the message service through which the installer fetches
// every text it shows and every file or command name it uses, by module
// and number, from the message file.
//
// The first fetch finds the message file by the language code (common data
// field 1), takes both index tables and a filled text pool from the message
// cache "msgcache.dat" when that is present, else loads the index tables
// from the message file. Texts read from the file are kept in the pool
// while it has room, so each is read at most once. A fetch replaces
// "<INSERT>" by the caller's text and cuts a trailing "(HELP=topic)", which
// goes to common data field 202. While the service is suspended (the
// installation disk may be changed) the file is closed and the tables are
// parked in the block store; the next call takes them back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "installer/messages/message_tables.h"
#include "installer/messages/message_text.h"
#include "messages/message_id.h"

namespace installer {

class BlockStore;
class CommonData;
class MessageFileAccess;

// The notice shown when a message does not exist.
std::string missing_message_notice(int module, int number);

class MessageService {
public:
    enum class State { unopened = 0, open = 1, suspended = 2 };

    struct Hooks {
        // Shows a notice to the user and waits for an answer (the one-line
        // input box). Unset, the notice is not shown.
        std::function<void(const std::string&)> notice;
        // No message file: sound the alarm, remove the restart flag and end
        // the program. It must not return.
        std::function<void()> fatal_stop;
    };

    static constexpr const char* kDefaultFile = "K7SVCMSG.ENC";
    static constexpr const char* kCacheFile = "msgcache.dat";

    MessageService(MessageFileAccess& files, CommonData& common, BlockStore& blocks, UpperCaser upper,
                   Hooks hooks = {});

    void set_hooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // Fetches message `number` of module `op` (1, or 2; 3 acts as 2) with
    // "<INSERT>" replaced by `insert` and the help reference cut off. A
    // message that does not exist is reported with the notice and gives an
    // empty text. Any other op does nothing at all and gives `insert` back,
    // as the text argument of the call would have stayed.
    std::string fetch(int op, int number, std::string_view insert = {});
    std::string fetch(messages::MessageId message, std::string_view insert = {})
    {
        return fetch(message.module, message.number, insert);
    }

    // Closes the message file and parks the tables in the block store.
    void suspend();

    // The fill mark of the text pool (0 before the first fetch).
    std::int16_t fill_mark();

    State state() const { return state_; }
    const std::string& file_name() const { return file_name_; }

private:
    void open();
    void resume();
    void load_index_tables();
    IndexTable& table_for(int op) { return op == 1 ? index1_ : index2_; }
    [[noreturn]] void stop();

    MessageFileAccess& files_;
    CommonData& common_;
    BlockStore& blocks_;
    UpperCaser upper_;
    Hooks hooks_;

    State state_ = State::unopened;
    std::string file_name_;
    bool file_open_ = false;
    IndexTable index1_;
    IndexTable index2_;
    TextPool pool_;
    // While suspended: the slots holding the tables and their sizes.
    int slot_index1_ = 0, slot_index2_ = 0, slot_pool_ = 0;
    std::size_t count_index1_ = 0, count_index2_ = 0, count_pool_ = 0;
};

} // namespace installer
