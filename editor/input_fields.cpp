// Number entry. Not written yet: the entry is abandoned at once and the value stays.
#include "editor/input_fields.h"

void GetCard(uint8_t & /*value*/, uint8_t /*max*/) {}
