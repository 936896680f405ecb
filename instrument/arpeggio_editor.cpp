#include "instrument/arpeggio_editor.h"

void edit_arp() {}
