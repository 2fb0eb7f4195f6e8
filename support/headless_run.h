// Runs the headless runner as a separate process in a scratch directory that
// holds links to the game's data files.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testrun {

namespace fs = std::filesystem;

inline fs::path bin_dir() { return fs::path(STERNHATZ_BIN_DIR); }

// The game's data files: every BMP, WAV and level file next to the runner.
inline std::vector<fs::path> data_files() {
    std::vector<fs::path> files;
    if (!fs::exists(bin_dir())) return files;
    for (const auto& entry : fs::directory_iterator(bin_dir())) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".bmp" || ext == ".wav" || ext == ".txt") files.push_back(entry.path());
    }
    return files;
}

class ScratchDir {
public:
    explicit ScratchDir(bool with_data = true) {
        char pattern[] = "/tmp/sternhatz-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "/tmp";
        if (with_data)
            for (const fs::path& file : data_files())
                if (file.filename() != "Protokoll.txt")
                    fs::create_symlink(file, path_ / file.filename());
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    void write(const std::string& name, const std::string& text) const {
        fs::remove(path_ / name);
        std::ofstream(path_ / name, std::ios::binary) << text;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(path_ / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    fs::path path_;
};

// The game reads and writes its files in the working folder: this makes dir
// the working folder until it goes out of scope, then the one from before.
class WorkIn {
public:
    explicit WorkIn(const ScratchDir& dir) : before_(fs::current_path()) {
        fs::current_path(dir.path());
    }
    ~WorkIn() {
        std::error_code ec;
        fs::current_path(before_, ec);
    }
    WorkIn(const WorkIn&) = delete;
    WorkIn& operator=(const WorkIn&) = delete;

private:
    fs::path before_;
};

struct Result {
    int exit_code;  // 124 when the runner was stopped for taking too long
    std::string stderr_text;
    std::string stdout_text;
};

// Runs sternhatz-headless with --dir set to the scratch directory, stopped
// after timeout_s seconds; shell_first comes first on the shell's line (shell
// commands ending in ';', or a command that runs the rest, such as prlimit).
inline Result run(const ScratchDir& dir, const std::string& args, int timeout_s = 600,
                  const std::string& shell_first = "") {
    const fs::path err = dir / "stderr.txt";
    const fs::path out = dir / "stdout.txt";
    const std::string command = shell_first + "timeout -k 5 " + std::to_string(timeout_s) + " " +
                                (bin_dir() / "sternhatz-headless").string() + " --dir '" +
                                dir.path().string() + "' " + args + " 2> '" + err.string() +
                                "' > '" + out.string() + "'";
    const int status = std::system(command.c_str());
    Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("stderr.txt"),
                  dir.read("stdout.txt")};
    return result;
}

// The value of "KEY ..." in a state dump, or "" when the line is missing.
inline std::string state_value(const std::string& state, const std::string& key) {
    std::istringstream in(state);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + " ", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

}  // namespace testrun
