#include "log/error_log.h"
#include "sac/file_layer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace kalvo {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::readAll;
using testing::TempDir;

TEST(ErrorLog, LineFormatAndPrefixes) {
    LogCapture log;
    logError("SaveSACHeaderOverflow");
    logError("MaxOfArray Subscript out of range");
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(log.messages(), (std::vector<std::string>{"SaveSACHeaderOverflow",
                                                        "MaxOfArray Subscript out of range"}));

    // Every line carries today's date and a time of day, joined by " -> ".
    for (const std::string& line : lines) {
        const auto first = line.find(" -> ");
        ASSERT_NE(first, std::string::npos);
        const auto second = line.find(" -> ", first + 4);
        ASSERT_NE(second, std::string::npos);
        EXPECT_FALSE(line.substr(first + 4, second - first - 4).empty());
        EXPECT_NE(line.substr(second + 4).find(':'), std::string::npos);
    }
    // CR LF line ends, nothing else.
    const auto bytes = readAll(log.logFile());
    int crlf = 0;
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        crlf += bytes[i] == '\r' && bytes[i + 1] == '\n';
    EXPECT_EQ(crlf, 2);
    EXPECT_EQ(bytes.back(), '\n');
}

TEST(ErrorLog, FormatMatchesTheCLocaleExactly) {
    const char* vars[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* v : vars) {
        if (const char* value = std::getenv(v))
            saved.emplace_back(v, value);
        setenv(v, "C", 1);
    }
    const std::time_t before = std::time(nullptr);
    const std::string line = formatLogLine("ReadFullSACFile x");
    const std::time_t after = std::time(nullptr);
    for (const char* v : vars)
        unsetenv(v);
    for (const auto& [name, value] : saved)
        setenv(name.c_str(), value.c_str(), 1);

    bool matched = false;
    for (std::time_t t = before; t <= after; ++t) {
        std::tm local{};
        localtime_r(&t, &local);
        char date[32];
        char time[32];
        std::strftime(date, sizeof date, "%m/%d/%y", &local);
        std::strftime(time, sizeof time, "%H:%M:%S", &local);
        matched |= line == std::string("ReadFullSACFile x -> ") + date + " -> " + time;
    }
    EXPECT_TRUE(matched) << line;
}

TEST(ErrorLog, DeletedLogIsRecreated) {
    LogCapture log;
    logError("first");
    fs::remove(log.logFile());
    logError("second");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"second"});
}

TEST(ErrorLog, UnwritableLogIsIgnored) {
    LogCapture log;
    // A folder in the way of the log file: the line is lost and nothing is thrown.
    fs::create_directory(log.logFile());
    EXPECT_NO_THROW(logError("lost"));
    EXPECT_TRUE(fs::is_directory(log.logFile()));
}

// Runs logError(message) in a child process and tells whether it came back within a few
// seconds; a child that blocks is killed.
bool logReturns(const std::string& message) {
    const pid_t pid = fork();
    if (pid == 0) {
        logError(message);
        _exit(0);
    }
    for (int waited = 0; waited < 100; ++waited) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usleep(50000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

TEST(ErrorLog, ANamedPipeAsTheLogNeverBlocksAndGetsNothing) {
    LogCapture log;
    ASSERT_EQ(mkfifo(log.logFile().c_str(), 0666), 0);
    EXPECT_TRUE(logReturns("ReadFullSACFile nobody reads the pipe"));

    // With a reader on the other end the open would succeed: still nothing goes in.
    const int reader = ::open(log.logFile().c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(logReturns("ReadFullSACFile somebody reads the pipe"));
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "a log line went into the pipe";
    ::close(reader);
    EXPECT_TRUE(fs::is_fifo(log.logFile()));

    // The program goes on, and logs again once the log is a file.
    fs::remove(log.logFile());
    logError("MaxOfArray after the pipe");
    EXPECT_EQ(log.messages(), std::vector<std::string>{"MaxOfArray after the pipe"});
}

TEST(ErrorLog, ControlCharactersAreEscapedSoOneFailureIsOneLine) {
    LogCapture log;
    logError(std::string("ReadFullSACFile \"/d/a\r\nTestSacOrNot forged -> 1/1/20 -> 0:00:00\"") +
             std::string("\t\x01\x1b[31m\x7f\0end \xc3\xa9", 15));
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(log.messages()[0], "ReadFullSACFile \"/d/a\\r\\nTestSacOrNot forged");
    EXPECT_NE(lines[0].find("0:00:00\"\\t\\x01\\x1b[31m\\x7f\\x00end \xc3\xa9 -> "),
              std::string::npos)
        << lines[0];
    const auto bytes = readAll(log.logFile());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 1);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\r'), 1);
}

TEST(ErrorLog, WithoutTheVariableTheProgramFolderOrTheStateFolder) {
    LogCapture log;  // restores the variable afterwards
    unsetenv(kLogDirVariable);
    TempDir state;
    const char* savedState = std::getenv("XDG_STATE_HOME");
    const std::string keepState = savedState ? savedState : "";
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);
    const fs::path where = errorLogPath();
    if (access(programFolder().c_str(), W_OK) == 0) {
        EXPECT_EQ(where, programFolder() / "Kalvoerror.txt");
    } else {
        EXPECT_EQ(where, state.path() / "kalvo" / "Kalvoerror.txt");
    }
    if (savedState) {
        setenv("XDG_STATE_HOME", keepState.c_str(), 1);
    } else {
        unsetenv("XDG_STATE_HOME");
    }
}

TEST(ErrorLog, UnwritableProgramFolderUsesTheStateFolder) {
    // As user nobody the build folder is not writable, so the log goes to the state folder.
    TempDir state;
    fs::permissions(state.path(), fs::perms::all, fs::perm_options::add);
    const fs::path program = programFolder();
    EXPECT_TRUE(testing::runUnprivileged([&] {
        unsetenv(kLogDirVariable);
        setenv("XDG_STATE_HOME", state.path().c_str(), 1);
        if (access(program.c_str(), W_OK) == 0) {
            // A build folder that nobody may write to is not this one: the log stays there.
            EXPECT_EQ(errorLogPath(), program / "Kalvoerror.txt");
            return;
        }
        EXPECT_EQ(errorLogPath(), state.path() / "kalvo" / "Kalvoerror.txt");
        logError("Remove_DC Overflow");
        std::ifstream in(state.path() / "kalvo" / "Kalvoerror.txt");
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line.substr(0, 22), "Remove_DC Overflow -> ");
    }));
}

}  // namespace
}  // namespace kalvo
