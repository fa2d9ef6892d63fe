// The F3 reset and the (empty) F3 handler.
#include "installer/f3key/f3key.h"

#include "installer/cmnsubs/common_data.h"

namespace installer {

void F3Reset(CommonData& common) { common.put_number(kAbortFlagField, 0); }

void F3Handler() {}

} // namespace installer
