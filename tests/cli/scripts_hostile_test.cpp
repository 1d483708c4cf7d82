// Scripts a hostile or careless user can hand the game: endless devices, FIFOs nobody writes
// to, standard input that never ends, files far too long. Each is refused before the first
// frame with exit code 2 and one line saying why.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/GameRun.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

struct ScriptCase {
    const char* what;
    // Run by /bin/sh with $GAME the game's command line (--script and all); $DIR is a folder
    // for the case's files.
    std::string shell;
    int exitCode;
    std::string errLine;  // found in stderr
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.what;
}

class HostileScripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(HostileScripts, AreRefusedAtOnceWithOneLine) {
    const ScriptCase& c = GetParam();
    TempDir data, dir;
    // Ten comment lines of 100 bytes each make 1 000 bytes.
    std::string comments;
    for (int i = 0; i < 10; ++i) comments += "#" + std::string(98, 'c') + "\n";
    std::string mib;
    for (int i = 0; i < 1024 * 1024 / 1000; ++i) mib += comments;
    WriteText(dir / "long.txt", mib + std::string(2000, '#'));  // 1 MiB and some
    WriteText(dir / "fits.txt", mib + "0.5 quit\n");            // just under 1 MiB
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::string game = std::string("\"") + GETAWAY_BIN + "\" --headless --run-for 5 --data-dir \"" +
                       data.Path().string() + "\"";
#if !defined(__SANITIZE_ADDRESS__)
    // Were a limit missing, the machine is not to suffer for it: 2 GB of address space.
    game = "prlimit --as=2000000000 " + game;
#endif
    ProcessOptions o;
    o.args = {"-c", c.shell};
    o.env = {{"GAME", game}, {"DIR", dir.Path().string()}};
    o.timeoutSeconds = 30;
    auto r = testsupport::Run("/bin/sh", o);
    EXPECT_FALSE(r.timedOut) << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.errLine), std::string::npos) << c.errLine << "\n" << r.err;
    if (c.exitCode == 2) {
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
}

const ScriptCase CASES[] = {
    {"EndlessDevice", "eval exec $GAME --script /dev/zero", 2,
     "script /dev/zero: cannot be read (is not a regular file)"},
    {"EndlessStandardInput", "eval exec $GAME --script - < /dev/zero", 2,
     "script stdin: cannot be read (is over 1048576 bytes, over the limit of 1 MiB)"},
    {"FifoWithoutWriter", "eval exec $GAME --script \"$DIR/fifo\"", 2,
     "/fifo: cannot be read (is not a regular file)"},
    // The shell holds the FIFO open for writing and never writes.
    {"SilentStandardInput", "eval exec $GAME --script - 0<> \"$DIR/fifo\"", 2,
     "script stdin: cannot be read (not complete within 10 s (0 bytes arrived))"},
    {"FileOverTheCap", "eval exec $GAME --script \"$DIR/long.txt\"", 2,
     "/long.txt: cannot be read (is 1050000 bytes, over the limit of 1 MiB)"},
    {"EmptyName", "eval exec $GAME --script \"''\"", 2,
     "command line: --script expects a file or -, got an empty value"},
    {"MissingFile", "eval exec $GAME --script \"$DIR/none.txt\"", 2,
     "/none.txt: cannot be read (No such file or directory)"},
    // The cap itself is fine: a script of just under 1 MiB plays to its quit.
    {"FileJustUnderTheCap", "eval exec $GAME --script \"$DIR/fits.txt\"", 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, HostileScripts, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
