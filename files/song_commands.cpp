// Song save and load commands. Saving and loading are not written yet: the keys leave the
// song as it is.
#include "files/song_commands.h"

#include "engine/song_model.h"

void Save_Song() {}
void Load_Song() {}

bool Work_empty() {
    const uint8_t *p = reinterpret_cast<const uint8_t *>(work_pattern);
    for (size_t i = 0; i < sizeof(pattern); ++i)
        if (p[i] != 0) return false;
    return true;
}
