// Module import. Not written yet: Ctrl-L imports nothing.
#include "files/module_import.h"

void Load_amiga() {}
