#include "files/instrument_file.h"

void SaveIns() {}
bool LoadIns() {
    return false;
}
