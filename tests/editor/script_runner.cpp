// Runs one editor script headless and checks rows of the screen and attribute dumps.
//
// A script is a headless script of vemo with two more commands, taken out before vemo runs:
//   check-text ROW COL TEXT    the screen row ROW from column COL shows TEXT (UTF-8, to the
//                              end of the line)
//   check-attr ROW COL HH...   the attributes from column COL are HH... (hex, one per cell)
//   vemo-args ARGS             more arguments for vemo (e.g. --heap 5760)
// Each check dumps the screen at that point of the script; all checks are compared after
// vemo has ended. Usage: script_runner VEMO SCRIPT
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {
struct Check {
    int line;         // script line, for the message
    bool attr;        // attribute check, else text
    int row, col;     // 1-based
    std::string want; // text (UTF-8) or hex digits without spaces
    std::string dump; // file of the dump taken for it
};

// Splits UTF-8 text into its characters.
std::vector<std::string> characters(const std::string &s) {
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::vector<std::string> read_lines(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

std::string without_spaces(const std::string &s) {
    std::string out;
    for (char c : s)
        if (c != ' ') out += c;
    return out;
}

std::string shell_quote(const std::string &s) {
    return "'" + s + "'";
}
} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: script_runner VEMO SCRIPT\n";
        return 2;
    }
    std::string vemo = argv[1];
    std::filesystem::path script = argv[2];
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vemo_script_" + script.stem().string() + "_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);

    std::vector<Check> checks;
    std::string args;
    std::ostringstream run;
    std::ifstream in(script);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        std::istringstream words(line);
        std::string cmd;
        words >> cmd;
        if (cmd == "vemo-args") {
            std::string more;
            std::getline(words, more);
            args += more;
            continue;
        }
        if (cmd != "check-text" && cmd != "check-attr") {
            run << line << "\n";
            continue;
        }
        Check c{n, cmd == "check-attr", 0, 0, {}, {}};
        words >> c.row >> c.col;
        std::getline(words, c.want);
        if (!c.want.empty() && c.want[0] == ' ') c.want.erase(0, 1);
        if (c.attr) c.want = without_spaces(c.want);
        std::string file = (dir / ("dump" + std::to_string(n) + ".txt")).string();
        c.dump = file;
        run << (c.attr ? "attrs " : "screen ") << file << "\n";
        checks.push_back(c);
    }
    std::string run_path = (dir / "run.txt").string();
    std::ofstream(run_path) << run.str();

    // The recovery file of this run goes to a folder of its own, never the user's; the files a
    // script saves go to an empty working folder of its own, so that runs side by side never
    // see each other's files.
    std::filesystem::create_directories(dir / "state");
    std::filesystem::create_directories(dir / "work");
    std::string cmd = "cd " + shell_quote((dir / "work").string()) +
                      " && XDG_STATE_HOME=" + shell_quote((dir / "state").string()) + " " +
                      shell_quote(vemo) + " --headless --script " + shell_quote(run_path) + args +
                      " > " + shell_quote((dir / "out.txt").string()) + " 2>&1";
    int status = std::system(cmd.c_str());
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    int failed = 0;
    if (code != 0) {
        std::cerr << "vemo ended with " << code << "\n";
        for (const auto &l : read_lines((dir / "out.txt").string())) std::cerr << l << "\n";
        ++failed;
    }
    for (const Check &c : checks) {
        std::vector<std::string> rows = read_lines(c.dump);
        std::string got;
        if (c.row >= 1 && c.row <= static_cast<int>(rows.size())) {
            if (c.attr) {
                std::string hex = without_spaces(rows[c.row - 1]);
                size_t from = 2 * (c.col - 1);
                if (from < hex.size()) got = hex.substr(from, c.want.size());
            } else {
                std::vector<std::string> cells = characters(rows[c.row - 1]);
                size_t want_n = characters(c.want).size();
                for (size_t i = c.col - 1; i < cells.size() && i < c.col - 1 + want_n; ++i)
                    got += cells[i];
            }
        }
        if (got != c.want) {
            ++failed;
            std::cerr << script.filename().string() << ":" << c.line << ": row " << c.row << " col "
                      << c.col << "\n  want [" << c.want << "]\n  got  [" << got << "]\n";
        }
    }
    std::cout << checks.size() << " checks, " << failed << " failed\n";
    if (failed == 0) std::filesystem::remove_all(dir);
    return failed == 0 ? 0 : 1;
}
