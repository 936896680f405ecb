// The help pages. Not written yet: F1 returns at once.
#include "screen/help_pages.h"

void Quickhelp() {}
