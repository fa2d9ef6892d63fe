// The program's national upper case: UpperCase with the case-pair table
// that the case-pairs message holds, fetched on first use and kept.
#pragma once

#include <functional>
#include <string>

namespace installer {

class NationalCase {
public:
    // Gives the case-pair table (the message service's fetch of msg::kCasePairs).
    using Loader = std::function<std::string()>;

    explicit NationalCase(Loader load) : load_(std::move(load)) {}

    // Upper-cases `text` in place. The first call loads the table; the
    // loaded flag is set before the load, so that the fetch, which itself
    // upper-cases a copy of its text, uses the plain rule instead of loading
    // again.
    void upper(std::string& text);

private:
    Loader load_;
    bool loaded_ = false;
    std::string pairs_;
};

} // namespace installer
