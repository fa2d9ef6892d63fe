// The F3 reset and the (empty) F3 handler.
#include "installer/f3key/f3key.h"

#include "installer/cmnsubs/common_fields.h"
#include "installer/cmnsubs/services.h"

namespace installer {

void F3Reset() { common_data().put_number(field::kAbort, 0); }

void F3Handler() {}

} // namespace installer
