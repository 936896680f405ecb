// Directory dialog and tempo entry. Not written yet: both keys change nothing.
#include "files/config_dialogs.h"

void dir_configure() {}
void Configure() {}
