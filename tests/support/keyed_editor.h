#pragma once
// The editor fixture with the tracker's timer hook in place, so the key reader (which waits
// for its tick flag) reads keys queued by the test.
#include <string>

#include "editor/keyboard_input.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "instrument/instrument_editor.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "tests/support/editor_fixture.h"
#include "tests/support/queued_keys.h"

class KeyedEditor : public Editor {
  protected:
    void SetUp() override {
        Editor::SetUp();
        bios_key_flush();
        vemo::Current_ins = 1;
        vemo::Current_Chan = 0;
        // The key reader waits for the tick flag of the tracker's timer hook.
        old1c = get_intvec(0x1C);
        set_intvec(0x1C, vemo::New08);
    }
    void TearDown() override {
        set_intvec(0x1C, old1c);
        Editor::TearDown();
    }
    InterruptHandler old1c = nullptr;
    // Runs the queued keys through the instrument editor's key handler, without closing it.
    // Alt-Z, which the editor ignores, marks the end: with nothing queued the headless machine
    // would end.
    static void run_keys(const std::string &keys) {
        queue_keys(keys + " alt+z");
        for (;;) {
            char c = vemo::ReadKey2();
            bool extended = c == 0;
            if (extended) c = vemo::ReadKey2();
            if (extended && c == 0x2C) break;
            vemo::instrument_editor::handle_key(c, extended);
        }
    }
};
