// Opening, fetching, suspending and resuming of the message service.
#include "installer/messages/message_service.h"

#include <cstdlib>

#include "installer/messages/message_file_access.h"
#include "installer/shared/block_store.h"
#include "installer/shared/common_data.h"
#include "installer/shared/common_fields.h"

namespace installer {

namespace {

// The fetch ops: module 1, module 2, and 3, which acts as 2.
bool is_fetch(int op) { return op >= 1 && op <= 3; }

// The language code goes into a file name; one that holds wildcard or path
// characters would make the name match other files or point elsewhere, so
// it is not tried.
bool usable_language_code(std::string_view code)
{
    for (char c : code)
        if (static_cast<unsigned char>(c) <= 32 || std::string_view("?*.:\\/").find(c) != std::string_view::npos)
            return false;
    return true;
}

} // namespace

std::string missing_message_notice(int module, int number)
{
    return " Requested message #" + std::to_string(number) + " in module #" + std::to_string(module) +
           " does not exist. ";
}

MessageService::MessageService(MessageFileAccess& files, CommonData& common, BlockStore& blocks, UpperCaser upper,
                               Hooks hooks)
    : files_(files), common_(common), blocks_(blocks), upper_(std::move(upper)), hooks_(std::move(hooks))
{
}

std::string MessageService::fetch(int op, int number, std::string_view insert)
{
    if (!is_fetch(op))
        return std::string(insert);
    if (state_ == State::suspended)
        resume();
    if (state_ == State::unopened)
        open();

    IndexTable& table = table_for(op);
    const MessageEntry entry = find_entry(table, number);
    if (!entry.exists()) {
        if (hooks_.notice)
            hooks_.notice(missing_message_notice(op, number));
        return {};
    }

    std::string text;
    if (entry.position < 0) {
        text = pool_.text_at(-static_cast<int>(entry.position), entry.length);
    } else {
        text.assign(static_cast<std::size_t>(entry.length), ' ');
        if (!file_open_)
            file_open_ = files_.open(file_name_);
        if (file_open_) {
            // Positions count from 2 at the index start (table entry 0).
            const long offset = static_cast<long>(table[0]) + entry.position - 2;
            const std::string got = offset >= 0 ? files_.read(static_cast<std::uint32_t>(offset), text.size())
                                                : std::string {};
            text.replace(0, got.size(), got);
        }
        if (auto at = pool_.add(text))
            mark_pooled(table, number, *at);
    }

    replace_insert(text, insert, upper_);
    if (auto topic = cut_help(text))
        common_.put_text(field::kHelpTopic, *topic);
    return text;
}

void MessageService::open()
{
    const std::string code = common_.text(field::kLanguageCode);
    const std::string own_language = "k7svcmsg." + code + "C";
    if (usable_language_code(code) && files_.exists(own_language))
        file_name_ = own_language;
    else if (files_.exists(kDefaultFile))
        file_name_ = kDefaultFile;
    else
        stop();

    std::optional<CachedTables> cached;
    if (auto bytes = files_.read_start(kCacheFile, kMaxCacheBytes))
        cached = read_cache(*bytes);
    if (cached) {
        index1_ = std::move(cached->index1);
        index2_ = std::move(cached->index2);
        pool_ = std::move(cached->pool);
    } else {
        pool_ = TextPool();
    }

    file_open_ = files_.open(file_name_);
    if (!file_open_)
        stop();
    if (!cached)
        load_index_tables();
    state_ = State::open;
}

void MessageService::load_index_tables()
{
    for (int m = 1; m <= 2; ++m) {
        const std::string header = files_.read(2 * static_cast<std::uint32_t>(m - 1), 2);
        const std::int16_t offset = header.size() == 2 ? le_word(header, 0) : 0;
        const std::string first = offset >= 0 ? files_.read(static_cast<std::uint32_t>(offset), 2) : std::string {};
        const int size = first.size() == 2 ? le_word(first, 0) : 0;
        // The table has room for the whole index whatever the read gives;
        // what a short read leaves out stays 0, a message that does not
        // exist.
        const std::size_t index_bytes = size > 2 ? static_cast<std::size_t>(size - 2) / 2 * 2 : 0;
        std::string words = offset >= 0 ? files_.read(static_cast<std::uint32_t>(offset), index_bytes) : std::string {};
        words.resize(index_bytes, '\0');
        table_for(m) = index_table_from(offset, words);
    }
}

void MessageService::suspend()
{
    if (state_ == State::suspended)
        resume();
    if (state_ != State::open)
        return;
    state_ = State::suspended;
    if (file_open_)
        files_.close();
    file_open_ = false;
    // The element counts are remembered for the copy back.
    count_index1_ = index1_.size();
    count_index2_ = index2_.size();
    count_pool_ = pool_.bytes().size();
    slot_index1_ = blocks_.store_block(block_of(index1_));
    slot_index2_ = blocks_.store_block(block_of(index2_));
    slot_pool_ = blocks_.store_block(block_of(pool_.bytes()));
    index1_ = {};
    index2_ = {};
    pool_.bytes() = {};
}

void MessageService::resume()
{
    file_open_ = files_.open(file_name_);
    // A file that cannot be opened now (another disk in the drive) is
    // opened again by the next fetch that needs it; pooled texts need none.
    index1_.assign(count_index1_, 0);
    blocks_.take_block(slot_index1_, block_of(index1_));
    index2_.assign(count_index2_, 0);
    blocks_.take_block(slot_index2_, block_of(index2_));
    pool_.bytes().assign(count_pool_, 0);
    blocks_.take_block(slot_pool_, block_of(pool_.bytes()));
    state_ = State::open;
}

std::int16_t MessageService::fill_mark()
{
    if (state_ == State::suspended)
        resume();
    return state_ == State::open ? pool_.fill_mark() : std::int16_t {0};
}

void MessageService::stop()
{
    if (hooks_.fatal_stop)
        hooks_.fatal_stop();
    // Without a message file nothing can be shown; the stop must end the
    // program even when its hook did not.
    std::abort();
}

} // namespace installer
