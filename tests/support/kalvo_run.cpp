/*
 * Starts child programs with their standard streams tied to files in a temporary folder, waits for
 * them, and turns those files into values a test can compare. One fork-and-exec helper serves both
 * the kalvo runs and the Python process that flattens JSON. Tracing is an ordinary kalvo run with
 * strace put in front, whose log is then searched for paths. Output is read only once the child
 * has ended.
 */
#include "support/kalvo_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/test_support.h"

namespace kalvo::testing {

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs a program with its output in files of `dir`; gives the exit status.
int runProgram(const std::vector<std::string>& argv, const std::string& workingFolder,
               const std::string& input, const TempDir& dir) {
    // Input comes from a file, not a pipe, so neither side can block on a full pipe buffer.
    const std::string inPath = dir.file("stdin");
    {
        // The inner block closes the stream, which flushes the input to disk before the child
        // opens it.
        std::ofstream in(inPath, std::ios::binary);
        in << input;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(dir.file("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The child leaves with _exit, so it neither runs the parent's exit handlers nor flushes
        // its copied stdio buffers.
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Changing folder comes after the three opens, so their paths still resolve from the
        // parent's folder.
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0)
            _exit(127);
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        // execvp needs a null pointer after the last argument.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only if execvp failed; 127 is also the shell's status for a command not found.
        _exit(127);
    }
    int status = 0;
    // A failed fork skips waitpid. Death by signal also ends as -1, below.
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Prints one "path, tab, type:value" line per leaf, and a length entry per list: {"a":[1,null]}
// gives a.length int:2, a[0] int:1 and a[1] null. Line feeds in values are escaped to keep one
// entry per line. Bad JSON is caught and printed as an entry, so the script still exits with 0; an
// empty object prints nothing.
constexpr const char* kFlatten = R"(
import json, sys
def walk(prefix, v):
    if isinstance(v, dict):
        for k, x in v.items():
            walk(prefix + "." + k if prefix else k, x)
    elif isinstance(v, list):
        print(prefix + ".length\tint:" + str(len(v)))
        for i, x in enumerate(v):
            walk(prefix + "[" + str(i) + "]", x)
    elif v is None:
        print(prefix + "\tnull")
    else:
        print(prefix + "\t" + type(v).__name__ + ":" + str(v).replace("\n", "\\n"))
try:
    walk("", json.loads(sys.stdin.buffer.read().decode("utf-8")))
except Exception as e:
    print("error\t" + str(e).replace("\n", " "))
)";

}  // namespace

std::map<std::string, std::vector<unsigned char>> folderContents(const std::string& folder) {
    std::map<std::string, std::vector<unsigned char>> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string relative = std::filesystem::relative(entry.path(), folder).string();
        // Folders get an empty vector, so an empty folder still shows up in a comparison.
        contents[relative] =
            entry.is_regular_file() ? readAll(entry.path()) : std::vector<unsigned char>{};
    }
    return contents;
}

std::vector<std::string> KalvoRun::errLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string kalvoProgram() {
    const char* dir = std::getenv("KALVO_TEST_BINARY_DIR");
    // With the variable unset the path is empty, execvp fails on it, and runKalvo reports status
    // 127.
    return dir ? std::string(dir) + "/src/kalvo" : std::string();
}

KalvoRun runKalvo(const std::vector<std::string>& arguments, const std::string& workingFolder,
                  const std::vector<std::string>& launcher) {
    TempDir dir;
    // The launcher goes first, so it is the program executed and kalvo becomes its argument.
    std::vector<std::string> argv = launcher;
    argv.push_back(kalvoProgram());
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    KalvoRun run;
    run.status = runProgram(argv, workingFolder, {}, dir);
    run.out = readFile(dir.path() / "stdout");
    run.err = readFile(dir.path() / "stderr");
    return run;
}

bool straceAvailable() {
    return std::system("strace -V > /dev/null 2>&1") == 0;
}

std::map<std::string, int> opensOfFolderEntries(const std::vector<std::string>& arguments,
                                                const std::string& folder, KalvoRun& run) {
    TempDir dir;
    const std::string trace = (dir.path() / "opens.txt").string();
    // The leak checker of a sanitizer build cannot run under a tracer.
    run = runKalvo(arguments, {},
                   {"strace", "-f", "-qq", "-E", "ASAN_OPTIONS=detect_leaks=0", "-e",
                    "trace=openat", "-o", trace});
    std::map<std::string, int> opens;
    std::istringstream in(readFile(trace));
    for (std::string line; std::getline(in, line);) {
        // The opening quote and the slash anchor the match: for folder /d, "/d/a" counts but
        // "/data/a" and "/x/d/a" do not. The call's result is not looked at, so failed opens count
        // too.
        const auto from = line.find("\"" + folder + "/");
        if (from == std::string::npos)
            continue;
        const auto end = line.find('"', from + 1);
        // Takes the text between the quotes: from `openat(AT_FDCWD, "/d/a.sac", O_RDONLY) = 3` the
        // key is /d/a.sac.
        ++opens[line.substr(from + 1, end - from - 1)];
    }
    return opens;
}

std::map<std::string, std::string> parseJson(const std::string& text) {
    TempDir dir;
    std::map<std::string, std::string> flat;
    // A nonzero status means Python itself failed; invalid JSON arrives as a normal "error" entry
    // instead.
    if (runProgram({"python3", "-c", kFlatten}, {}, text, dir) != 0) {
        flat["error"] = "python3 did not run";
        return flat;
    }
    std::istringstream in(readFile(dir.path() / "stdout"));
    for (std::string line; std::getline(in, line);) {
        // Splits at the first tab, so a value may itself contain tabs.
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            flat[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return flat;
}

}  // namespace kalvo::testing
