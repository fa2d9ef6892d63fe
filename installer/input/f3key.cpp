// The F3 reset and the (empty) F3 handler.
#include "installer/input/f3key.h"

#include "installer/program/program.h"
#include "installer/shared/common_fields.h"

namespace installer {

void F3Reset() { common_data().put_number(field::kAbort, 0); }

void F3Handler() {}

} // namespace installer
