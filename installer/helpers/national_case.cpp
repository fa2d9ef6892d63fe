// Loading and use of the case-pair table.
#include "installer/helpers/national_case.h"

#include "installer/helpers/text_helpers.h"

namespace installer {

void NationalCase::upper(std::string& text)
{
    if (!loaded_) {
        loaded_ = true;
        if (load_)
            pairs_ = load_();
    }
    upper_case_by_pairs(text, pairs_);
}

} // namespace installer
