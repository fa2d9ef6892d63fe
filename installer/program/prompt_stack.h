// The twenty prompt strings through which the modules hand texts,
// templates and answers to the prompt and box routines, and PromptStack,
// which lets a popup borrow them and give them back unchanged.
#pragma once

#include <array>
#include <string>

namespace installer {

class PromptStrings {
public:
    static constexpr int kCount = 20;

    // Prompt string `number`, 1 to 20.
    std::string& at(int number) { return strings_.at(static_cast<std::size_t>(number - 1)); }
    const std::array<std::string, kCount>& all() const { return strings_; }
    std::array<std::string, kCount>& all() { return strings_; }

    // The slot numbers of the saved sets, one character each, the most
    // recent first.
    std::string& saved() { return saved_; }

private:
    std::array<std::string, kCount> strings_ {};
    std::string saved_;
};

inline constexpr int kPromptPush = 0;
inline constexpr int kPromptPop = 1;

// Prompt string `number` (1 to 20) of the current program.
std::string& PromptString(int number);

// kPromptPush saves the twenty prompt strings in the block store and
// empties them; kPromptPop puts back the set of the latest push not yet
// popped, and does nothing when none is saved. Other modes do nothing. A
// push while every slot of the block store is taken ends the program
// through the store's fatal end.
void PromptStack(int mode);

} // namespace installer
