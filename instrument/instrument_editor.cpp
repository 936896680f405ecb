// The instrument editor. Not written yet: Alt-I returns at once.
#include "instrument/instrument_editor.h"

void define_instrument() {}
