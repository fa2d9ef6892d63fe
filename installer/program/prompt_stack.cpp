// Saving and restoring the prompt strings through the block store: each set
// is packed into one block, every string as a 16-bit length followed by its
// bytes.
#include "installer/program/prompt_stack.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "installer/program/program.h"

namespace installer {

namespace {

// The block has no count or total length: both sides rely on the fixed kCount and the array order.
// Twenty empty strings still give 40 bytes.
std::vector<std::byte> pack(const std::array<std::string, PromptStrings::kCount>& strings)
{
    std::vector<std::byte> block;
    for (const std::string& s : strings) {
        // A prompt string longer than 65535 characters keeps its first 65535.
        const std::size_t length = std::min<std::size_t>(s.size(), 0xFFFF);
        // Low byte first: a length of 300 (0x012C) is stored as 2C 01, the order unpack reads.
        block.push_back(static_cast<std::byte>(length & 0xFF));
        block.push_back(static_cast<std::byte>(length >> 8));
        for (std::size_t i = 0; i < length; ++i)
            block.push_back(static_cast<std::byte>(s[i]));
    }
    return block;
}

void unpack(const std::vector<std::byte>& block, std::array<std::string, PromptStrings::kCount>& strings)
{
    std::size_t at = 0;
    for (std::string& s : strings) {
        s.clear();
        // Going on instead of stopping lets a short block leave the remaining strings empty rather
        // than with their old text.
        if (at + 2 > block.size())
            continue;
        std::size_t length = std::to_integer<std::size_t>(block[at]) | std::to_integer<std::size_t>(block[at + 1]) << 8;
        at += 2;
        // Clamping to the bytes left keeps `at` from passing the block's end, so this subtraction
        // cannot wrap.
        length = std::min(length, block.size() - at);
        for (std::size_t i = 0; i < length; ++i)
            s.push_back(static_cast<char>(block[at + i]));
        at += length;
    }
}

} // namespace

// Numbers outside 1 to 20 throw std::out_of_range; 0 wraps to a huge index.
std::string& PromptString(int number) { return current_program().prompts().at(number); }

void PromptStack(int mode)
{
    PromptStrings& prompts = current_program().prompts();
    BlockStore& blocks = block_store();
    if (mode == kPromptPush) {
        const std::vector<std::byte> block = pack(prompts.all());
        const int slot = blocks.store_block(std::span<const std::byte>(block));
        // Inserting at the front makes nested pushes pop in reverse order.
        prompts.saved().insert(prompts.saved().begin(), static_cast<char>(slot));
        for (std::string& s : prompts.all())
            s.clear();
    } else if (mode == kPromptPop) {
        if (prompts.saved().empty())
            return;
        // Going through unsigned char brings slots 128 to 255 back unchanged where char is signed.
        const int slot = static_cast<unsigned char>(prompts.saved().front());
        prompts.saved().erase(0, 1);
        const auto info = blocks.info(slot);
        // The slot number is already dropped here, while the prompt strings keep their current
        // texts.
        if (!info)
            return;
        std::vector<std::byte> block(info->size());
        blocks.take_block(slot, std::span<std::byte>(block));
        unpack(block, prompts.all());
    }
}

} // namespace installer
