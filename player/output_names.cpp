/*
 * Turns the song name and each output name into a Named record, then compares the records in
 * pairs. identify does the file system lookups; same decides from the records alone. The first
 * clash found ends the check with its message.
 */
#include "player/output_names.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "platform/files/file_replace.h"
#include "player/stem_files.h"

namespace vemoplay {

namespace {
struct Named {
    std::string label; // how the message names it: "--wav x.wav", "the song file x.vm2"
    bool exists = false;
    bool device = false; // a character device: every output may go there
    dev_t dev = 0;
    ino_t ino = 0;
    std::string path; // where it would be made, for names of no file yet
};

Named identify(const std::string &label, const std::string &name) {
    Named n;
    n.label = label;
    const std::string target = replace_target(name, replace_exact_name);
    struct stat st;
    // When the name as given finds no file, the target is tried, and st then describes the target.
    n.exists = stat(name.c_str(), &st) == 0 || stat(target.c_str(), &st) == 0;
    if (n.exists) {
        n.device = S_ISCHR(st.st_mode);
        n.dev = st.st_dev;
        n.ino = st.st_ino;
    }
    std::error_code ec;
    // Works for a file not made yet: links in the part of the path that exists are resolved, the
    // rest is only normalised. On an error the target is compared as it stands.
    std::filesystem::path p = std::filesystem::weakly_canonical(target, ec);
    n.path = ec ? target : p.string();
    return n;
}

bool same(const Named &a, const Named &b) {
    if (a.exists != b.exists) return false;
    // An inode number is unique only within its file system, so the device number must match too.
    if (a.exists) return a.dev == b.dev && a.ino == b.ino;
    return a.path == b.path;
}
} // namespace

bool check_output_names(const RenderOptions &o, const std::string &song, std::string &error) {
    std::vector<Named> outputs;
    if (!o.wav.empty()) outputs.push_back(identify("--wav " + o.wav, o.wav));
    if (!o.trace.empty()) outputs.push_back(identify("--trace " + o.trace, o.trace));
    if (!o.vgm.empty()) outputs.push_back(identify("--vgm " + o.vgm, o.vgm));
    if (!o.stems.empty())
        for (int c = 0; c < 9; ++c) {
            // The nine stems have names made from the song's, so the label shows the file as well
            // as the option.
            std::string name = stem_file_name(o.stems, song, c, o.stems_flac);
            outputs.push_back(identify("--stems " + o.stems + " (" + name + ")", name));
        }
    const Named input = identify("the song file " + song, song);
    for (size_t i = 0; i < outputs.size(); ++i) {
        if (same(outputs[i], input) && !input.device) {
            error = outputs[i].label + " is " + input.label + ": it would be written over";
            return false;
        }
        // Comparing with earlier outputs only meets each pair once. If --wav and --trace name one
        // file, i = 1 and k = 0, and the message starts with --trace.
        for (size_t k = 0; k < i; ++k)
            if (same(outputs[i], outputs[k]) && !outputs[i].device) {
                error = outputs[i].label + " is the file of " + outputs[k].label +
                        ": only one of them could be kept";
                return false;
            }
    }
    return true;
}

} // namespace vemoplay
