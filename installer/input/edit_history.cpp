// The answers history of the input fields in common data field 16.
#include "installer/input/edit_history.h"

#include <algorithm>

#include "installer/helpers/text_helpers.h"
#include "installer/program/program.h"
#include "installer/shared/common_fields.h"

namespace installer {

namespace {

constexpr char kEntryEnd = static_cast<char>(255);
const std::string kHistoryEnd = {kEntryEnd, '\b', kEntryEnd};
// Characters of the old history kept behind a new answer.
constexpr int kKeptHistory = 509;

} // namespace

std::string LoadHistory() { return common_data().text(field::kHistory); }

std::string HistoryEntry(std::string_view history, int n, char fill)
{
    std::string entry = GetField(history, std::string(1, kEntryEnd), n);
    if (entry == kNoField || entry == "\b")
        return {};
    const auto trimmed = [fill](char c) { return c == fill || c == '\t'; };
    entry.erase(entry.begin(), std::find_if_not(entry.begin(), entry.end(), trimmed));
    entry.erase(std::find_if_not(entry.rbegin(), entry.rend(), trimmed).base(), entry.end());
    return entry;
}

void AddToHistory(std::string_view answer)
{
    const std::string old = LoadHistory();
    const int kept = std::clamp(static_cast<int>(old.size()) - static_cast<int>(kHistoryEnd.size()), 0, kKeptHistory);
    std::string history(answer);
    history += kEntryEnd;
    history += old.substr(0, static_cast<std::size_t>(kept));
    history += kHistoryEnd;
    common_data().put_text(field::kHistory, history);
}

} // namespace installer
