// Start-up, the main loop, the quit prompt and the exit procedure of the tracker.
#include "editor/main_program.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "editor/command_line.h"
#include "editor/install_hooks.h"
#include "editor/key_tables.h"
#include "editor/keyboard_input.h"
#include "editor/main_screen.h"
#include "editor/note_entry.h"
#include "editor/pattern_editing.h"
#include "editor/undo_keys.h"
#include "engine/chip_driver.h"
#include "engine/midi_notes.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/config_file.h"
#include "files/installed_data.h"
#include "files/pattern_store.h"
#include "files/recovery_file.h"
#include "files/song_changes.h"
#include "files/song_commands.h"
#include "files/song_history.h"
#include "files/song_load.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/files/file_replace.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/midi.h"
#include "platform/platform.h"
#include "platform/scan_codes.h"
#include "platform/sound/audio_device.h"
#include "platform/version.h"
#include "platform/vga.h"
#include "screen/message_row.h"
#include "screen/text_mode.h"
#include "screen/title_page.h"

namespace vemo {

// Brings the tracker up, runs it and takes it down again. vemo_main reads the command line, sets
// up platform, chip and song state, puts its own handlers on the interrupt vectors and registers
// myexit, then draws the screen and enters main_loop. The loop polls instead of blocking: each
// pass looks at the held keys in key_condition_table, and a waiting key goes through the shared ch
// to one of two dispatchers. The handlers found on the vectors have to be stored before myexit is
// registered, because myexit puts them back.
bool override;
bool edit = true;
bool debug;
char ch;
uint16_t pos;
InterruptHandler old08;
InterruptHandler old09;
InterruptHandler old1b;

namespace {
ExitProc oldexit;

void no_chip_message() {
    WriteLn("No Adlib present!");
    WriteLn();
    WriteLn("Under some circumstances the Adlib-autodetect routine might fail.");
    WriteLn("For exapmle if you have a Gravis Ultrasound installed along with your Adlib.");
    WriteLn();
    WriteLn("To override the Adlib-detection, start VEMO with the -o option.");
}

void farewell_banner() {
    WriteLn("VEMO - the Velvet Modul OPL2 tracker");
    WriteLn("nine FM voices on the YM3812");
    WriteLn();
    WriteLn(std::string("Version ") + kVersion + " for present-day machines");
    WriteLn("Thanks for tracking. Bye!");
}

// The temporaries of saves a killed program left behind, in every folder this one writes to:
// the start folder, the folder of VEMO.cfg, the song folder (songs and exports), the instrument
// folder and the state folder (the recovery files).
void remove_leftovers() {
    const std::string config = std::filesystem::path(config_file_path()).parent_path().string();
    const std::string *dirs[] = {&workdir, &config, &songdir, &insdir, &recovery_folder()};
    for (const std::string *dir : dirs)
        if (!dir->empty() || dir == &workdir) remove_leftover_temporaries(*dir);
}

// Reads one key for the quit prompt; an extended key is taken whole.
char read_answer() {
    char c = ReadKey();
    // The second code is read and dropped, or main_loop would take it for the next key. The 0
    // returned counts as a no.
    if (c == 0) ReadKey();
    return c;
}

// The quit confirmation after Ctrl-Q or Alt-W; true when the user answered Y.
bool confirm_quit() {
    // off() finds the item to unlight through pos, so it has to run before pos moves to item 10,
    // the quit entry.
    off();
    pos = 10;
    on();
    clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    Write("Are you sure? (Unsaved changes will be LOST!!)   [Y] to quit");
    char answer = static_cast<char>(std::toupper(static_cast<unsigned char>(read_answer())));
    if (answer == 'Y') {
        // Quitting with unsaved changes keeps them aside: the next start offers them back.
        song_changes_check();
        if (song_unsaved()) recovery_write();
        return true;
    }
    // Replaces the 17 that led here, so the quit code does not linger in the shared ch.
    ch = ' ';
    clearline(true);
    return false;
}

bool tempo_step_open = false; // F11 or F12 is held: the tempo changes as one step

// Closes the open undo step, if there is one. It may be called at any time, so each history_begin
// of the tempo keys gets exactly one history_end.
void end_tempo_step() {
    if (!tempo_step_open) return;
    tempo_step_open = false;
    history_end();
}

void held_tempo_keys() {
    const bool down = key_condition_table[scan_code::f11] == 1;
    const bool held = down || key_condition_table[scan_code::f12] == 1;
    if (!held) end_tempo_step();
    if (held && !tempo_step_open) {
        // The label is chosen once, when the step opens; with both keys held it reads "tempo
        // down".
        history_begin(down ? "tempo down" : "tempo up", HistoryScope::main);
        tempo_step_open = true;
    }
    if (down) {
        // The held keys keep the tempo within 50..255: F11 stops at 50 and F12 at 255, but the
        // pause is still taken at either limit.
        if (Current_BPM > 50) {
            --Current_BPM;
            Set_BPM(Current_BPM);
            show_bpm();
            position_cursor();
        }
        key_pause();
    }
    if (key_condition_table[scan_code::f12] == 1) {
        if (Current_BPM < 255) {
            ++Current_BPM;
            Set_BPM(Current_BPM);
            show_bpm();
            position_cursor();
        }
        key_pause();
    }
}

// A note event from another source than the keyboard, taken as a key of the main loop is.
int main_loop_note(const NoteEvent &e) {
    if (e.on) {
        end_tempo_step();
        message_row_end();
    }
    const int voice = main_screen_note(e);
    song_changes_check();
    return voice;
}

// What the MIDI input has to say (no server, a keyboard gone): once as a notice, as well as
// on standard error, for a start from the desktop has no terminal.
void midi_notices() {
    for (std::string text; midi_take_notice(text);) notice_post(text);
}

// Wherever the program waits for a key, dialogs included: unsaved work is written aside, and
// the note events that the waiting loop does not take itself are taken now (a note-on played
// into a dialog is dropped, a release releases its voice).
void waiting_task() {
    autosave_poll();
    take_unclaimed_notes();
}

void main_loop() {
    for (;;) {
        held_tempo_keys();
        autosave_poll();
        midi_notices();
        take_note_events(main_loop_note);
        bool key;
        {
            NoteWait wait; // the loop takes what arrives meanwhile when it comes round
            key = KeyPressed();
        }
        if (!key) {
            notice_show_next();
            continue;
        }
        end_tempo_step();
        end_chord_step();
        message_row_end();
        if (edit && key_condition_table[scan_code::del] == 1) {
            const bool whole_cell = key_condition_table[scan_code::right_shift] == 0;
            history_begin(whole_cell ? "delete" : "delete column", HistoryScope::main);
            if (whole_cell)
                delete_entry();
            else
                delete_entry_selective();
            history_end();
        }
        ch = ReadKey();
        if (ch == 0) {
            ch = ReadKey();
            dispatch_extended_key();
        } else {
            dispatch_char_key();
        }
        song_changes_check();
        if (ch == 17 && confirm_quit()) return;
    }
}
} // namespace

void post_startup_notices() {
    const std::string &audio = audio_device_missing();
    if (!audio.empty()) notice_post("No audio device, playing silently: " + audio);
}

void key_pause() {
    int n = Current_BPM / 20;
    for (int i = 0; i < n; ++i) {
        {
            NoteWait wait;
            wait_tick();
        }
        // The pause is the main loop's: a MIDI keyboard plays on while a tempo key is held.
        take_note_events(main_loop_note);
    }
}

void myexit() {
    set_exitproc(oldexit);
    // Before anything else, and before the error report: unsaved work goes to the recovery
    // file when the program ends for a signal or a fatal error.
    recovery_on_exit();
    clear_all_voices();
    Reset_Clock_Ticks();
    set_intvec(0x1C, old08);
    set_intvec(0x1B, old1b);
    set_intvec(0x09, old09);
    color(17, 0);
    dos_chdir(workdir);
    inittextmode80();
    TextColor(7);
    TextBackground(0);
    ClrScr();
    display_close();
    farewell_banner();
    RunError &error = run_error();
    if (error.set) {
        Write("\a");
        WriteLn("Error: " + std::to_string(error.code) + " at: " + std::to_string(error.segment) +
                ":" + std::to_string(error.offset) + " (decimal)");
        // run_error() hands out a reference, so this clears the shared record and the error is not
        // reported a second time.
        error.set = false;
    }
}

void Debugger() {
    debug = !debug;
    port_out(0x3D4, 9);
    uint8_t v = port_in(0x3D5);
    // The low five bits of CRT controller register 9 hold the character height less one; the mask
    // keeps the upper three. A value of 15 gives 16 scan lines, 30 rows in 480 lines; 14 gives 15
    // scan lines, 32 rows in the same 480.
    v = static_cast<uint8_t>((v & 0xE0) | (debug ? 14 : 15));
    port_out(0x3D5, v);
}

void color(uint8_t n, uint8_t c) {
    // Wait for the start of a blanking interval; a frame at most on real hardware.
    for (int i = 0; i < 100000 && (port_in(0x3DA) & 1) != 0; ++i) {
    }
    // The loop above lets a blanking interval already under way run out, so this one catches the
    // start of a fresh one. Both give up after 100000 reads, so a status bit that never changes
    // cannot hang the program.
    for (int i = 0; i < 100000 && (port_in(0x3DA) & 1) == 0; ++i) {
    }
    // Port 3C0h takes index and data in turn, and the reads of 3DAh above have reset it to expect
    // the index. Index 17 is the border colour.
    port_out(0x3C0, n);
    port_out(0x3C0, c);
    // An index written without bit 5 blanks the display; this write sets the bit and turns the
    // picture back on.
    port_out(0x3C0, 0x20);
}

// Sits on the Ctrl-Break vector and only sends the end-of-interrupt command, so the key
// combination has no effect of its own.
void empty_ret() {
    port_out(0x20, 0x20);
}

void tracker_start() {
    pos = 0;
    first_int09 = 1;

    TextBackground(0);
    TextColor(7);
    ClrScr();

    savename.clear();
    mainvol = 64;
    keyboard_shift = 24;
    show_lines = false;
    play_mode = false;
    line_feed = true;
    Current_line = 0;
    Current_mode = 0;
    Current_pos = 0;

    Init_Adlib_HW();
    init_adlib_Tables();
    init_adlib_first();
    clear_instruments();
    Init_Patterns();

    // The handlers go onto their vectors once; a second start (a tool that starts the
    // tracker afresh for each measurement) finds them there.
    if (get_intvec(0x09) != int_09h) {
        old08 = get_intvec(0x1C);
        old1b = get_intvec(0x1B);
        set_intvec(0x1C, New08);
        old09 = get_intvec(0x09);
        set_intvec(0x09, int_09h);
    }

    Current_BPM = 125;
    Set_BPM(125);
    recovery_init();
    remove_leftovers();
    machine_set_idle_task(waiting_task);
    song_changes_saved(); // the empty song needs no saving
    playback.time.minutes = 0;
    playback.time.seconds = 0;
    playback.time.ticks = static_cast<uint8_t>(current_frames);

    bios_set_video_mode(3);
    inittextmode90();
    init_colors();
    Window(1, 1, 90, 30);

    set_intvec(0x1B, empty_ret);

    show_top();
    show_page(0);
    do_time();
    position_cursor();

    edit = true;
    debug = false;
    color(17, 1);
}

int vemo_main(int argc, char **argv) {
    PlatformOptions options;
    bool ok = true;
    std::vector<std::string> args = platform_parse_args(argc, argv, options, ok);
    if (!ok) {
        print_usage(stderr);
        return 1;
    }
    CommandLine command_line;
    switch (parse_command_line(args, command_line)) {
    case CommandLineResult::run:
        break;
    case CommandLineResult::exit_ok:
        return 0;
    case CommandLineResult::exit_usage:
        return 1;
    }
    // The song file is named from the directory the tracker was started in.
    const std::string song_as_named = command_line.song;
    if (!command_line.song.empty()) {
        std::error_code ec;
        std::filesystem::path song = std::filesystem::absolute(command_line.song, ec);
        if (!ec) command_line.song = song.string();
    }
    install_editor_hooks();
    midi_velocity = command_line.midi_velocity;
    install_midi_notes();
    register_song_load_command();
    if (!platform_start(options)) return 1;

    CheckBreak(false);
    bios_set_video_mode(3);

    override = command_line.override;

    if (!TestAdlib() && !override) {
        no_chip_message();
        return 0;
    }

    workdir = dos_getcwd();
    readconfig();
    starterdir = starter_instrument_dir();
    if (!display_open()) return 1;
    platform_set_close_key(scan_code::q, true);
    show_title();

    tracker_start();
    // From here on every way out restores the vectors and keeps unsaved work.
    oldexit = get_exitproc();
    set_exitproc(myexit);

    post_startup_notices();
    offer_recovery();
    if (!command_line.song.empty() && Load_Song_Named(command_line.song, song_as_named)) {
        Order = 0;
        show_order();
        position_cursor();
    }

    main_loop();
    machine_halt(0);
}

} // namespace vemo
