#include "files/config_file.h"

// The working directories are read with the configuration dialog's issue; until then the
// start-up directory serves for everything.
void readconfig() {}
