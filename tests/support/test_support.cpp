/*
 * Gives the tests temporary folders, a private error log, whole-file reading and writing, and a
 * child process without root rights. LogCapture keeps its log in a TempDir and reaches the logging
 * code through an environment variable, which the whole process shares. Captures alive at the same
 * time must therefore end in reverse order, or an outer value is put back too early. The child
 * made by runUnprivileged inherits that variable, and its assertions reach the parent only as an
 * exit status.
 */
#include "test_support.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "log/error_log.h"

namespace kalvo::testing {

namespace fs = std::filesystem;

// mkdtemp writes the chosen name over the six X characters, so it needs a writable string, and
// m_path can be set only afterwards. The folder starts with rights for its owner alone, which is
// why they are widened here.
TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kalvo-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    // Readable and enterable by everybody, so that unprivileged child processes can use it.
    fs::permissions(m_path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

// Uses the error-code overloads so that nothing throws from a destructor. A folder gets its owner
// rights back before increment steps into it. An error ends the walk, but the removal is still
// tried.
TempDir::~TempDir() {
    std::error_code ec;
    // Restore write permission on anything a test made read-only, then remove it all.
    for (auto it = fs::recursive_directory_iterator(m_path, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(m_path, ec);
}

std::string TempDir::file(const std::string& name) const {
    return (m_path / name).string();
}

LogCapture::LogCapture() {
    if (const char* previous = std::getenv(kLogDirVariable)) {
        // Copied, because the setenv below may invalidate the pointer that getenv gave.
        m_previous = previous;
        m_hadPrevious = true;
    }
    // Lets a child running as another user create and write the log here as well.
    fs::permissions(m_dir.path(), fs::perms::all, fs::perm_options::add);
    setenv(kLogDirVariable, m_dir.path().c_str(), 1);
}

// An unset variable and an empty one are different states, hence the flag. This body runs before
// m_dir is destroyed, so the variable no longer names the folder when it is removed.
LogCapture::~LogCapture() {
    if (m_hadPrevious) {
        setenv(kLogDirVariable, m_previous.c_str(), 1);
    } else {
        unsetenv(kLogDirVariable);
    }
}

fs::path LogCapture::logFile() const {
    return m_dir.path() / std::string(kErrorLogName);
}

// Reads the file afresh on each call; a log that does not exist yet gives no lines.
std::vector<std::string> LogCapture::lines() const {
    std::vector<std::string> result;
    std::ifstream in(logFile(), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        result.push_back(line);
    }
    return result;
}

std::vector<std::string> LogCapture::messages() const {
    std::vector<std::string> result;
    // Without the separator, find gives npos and substr keeps the whole line.
    for (const std::string& line : lines())
        result.push_back(line.substr(0, line.find(" -> ")));
    return result;
}

ErrorReport& errorLog() {
    static ErrorLogReport report;
    return report;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

fs::path sacDataDir() {
    return fs::path(KALVO_SACDATA_DIR);
}

fs::path realDataDir() {
    return fs::path(KALVO_REALDATA_DIR);
}

fs::path mseedDataDir() {
    return fs::path(KALVO_MSEEDDATA_DIR);
}

bool copyFixtures(const fs::path& from, const std::vector<std::string>& names, const fs::path& to) {
    bool all = true;
    for (const std::string& name : names) {
        const fs::path source = from / name;
        if (!fs::is_regular_file(source)) {
            ADD_FAILURE() << "missing fixture " << source.string();
            all = false;
            // Goes on after a missing file, so one run names all that are missing.
            continue;
        }
        const fs::path copy = to / name;
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        // The copy takes over the permission bits of its source, which may be read-only.
        fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::add);
    }
    return all;
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<unsigned char> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

bool runUnprivileged(const std::function<void()>& body) {
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            // 65534 stands in when the user database has no such entry.
            const uid_t uid = nobody ? nobody->pw_uid : 65534;
            const gid_t gid = nobody ? nobody->pw_gid : 65534;
            // The order matters: after setuid the process may no longer change its groups.
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(3);
        }
        body();
        // _exit skips the destructors and exit handlers inherited from the parent, which would
        // otherwise remove its temporary folders. A failure recorded before the fork also counts
        // here, because the child has a copy of the test's state.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A child that was killed by a signal or could not drop its rights (status 3) gives false too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kalvo::testing
