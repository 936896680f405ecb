// The clear dialog. Not written yet: Alt-A clears nothing.
#include "editor/clear_dialog.h"

void clear_something() {}
