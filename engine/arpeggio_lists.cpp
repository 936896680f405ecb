// Twin of player/player_effects.cpp (vemoplay's engine); the differences: docs/architecture.md.
// The arpeggio list of an instrument: per step a note (relative to the voice's note up to 100,
// absolute above) or a command from acommands: 1..44 wave forms (units digit op1, tens digit
// op2), 251 volume and restart, 252 volume, 253 release, 254 jump, 255 end.
#include "engine/chip_driver.h"
#include "engine/effect_numbers.h"
#include "engine/effects.h"
#include "engine/replay.h"
#include "engine/replay_steps.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"

namespace vemo {

void spec_arpeggio(int ch) {
    if (channel_acurpos[ch] == 0) return;
    channel_acursp[ch] = static_cast<int8_t>(channel_acursp[ch] - 1);
    if (channel_acursp[ch] > 0) return;

    uint8_t k = channel_acurpos[ch];
    uint8_t cmd = acommands[k];
    if (cmd == arp_command::end) {
        channel_acurpos[ch] = 0;
        return;
    }
    if (cmd == arp_command::jump) {
        // The step at the target counts as a plain value even if it holds 254 or 255.
        k = arpeggio[k];
        channel_acurpos[ch] = k;
        cmd = acommands[k];
    }

    bool note_step = true;
    if (cmd >= arp_command::wave_first && cmd <= arp_command::wave_last) {
        select_wave(ch, cmd % 10, cmd / 10);
    } else if (cmd == arp_command::volume_restart) {
        set_volume_both(ch, arpeggio[k]);
        Retrig_note(ch);
        note_step = false;
    } else if (cmd == arp_command::volume) {
        set_volume_both(ch, arpeggio[k]);
        note_step = false;
    } else if (cmd == arp_command::release) {
        Release_note(ch);
    }

    if (note_step) {
        int n = replay_steps::arpeggio_list_note(channel_note[ch], arpeggio[k]);
        channel_note2[ch] = static_cast<uint8_t>(n);
        shift_helper(ch, channel_fshift[ch], NoteTab[n]);
    }

    channel_acursp[ch] = static_cast<int8_t>(channel_aspeed[ch]);
    channel_acurpos[ch] = static_cast<uint8_t>(k + 1); // after 255 the list ends
}

} // namespace vemo
