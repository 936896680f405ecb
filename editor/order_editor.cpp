// The order list editor. Not written yet: Alt-O leaves the order list as it is.
#include "editor/order_editor.h"

void edit_pattern_order() {}
