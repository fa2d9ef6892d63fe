// The history of the input fields: one text in common data field 16 shared
// by every field of the run, the answers newest first, each followed by
// character 255, the whole closed by character 255, character 8 and
// character 255.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// The history as stored.
std::string LoadHistory();

// Entry `n` of `history` (the newest is 1) with fill characters and tabs
// taken from both ends; empty when there is no such entry or at the end mark.
std::string HistoryEntry(std::string_view history, int n, char fill);

// Puts `answer` in front of the history and stores it.
void AddToHistory(std::string_view answer);

} // namespace installer
