// Whole runs of the built program in a temporary directory: the file-name
// dialog, the files a run creates, header errors, the message file and the
// exit status. The network after the header is kept to one empty part, so
// these runs do not depend on the design of any pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace talm {
namespace {

namespace fs = std::filesystem;

const std::string kStop = "\nStop - Program terminated.\n";
const std::string kPrompt = "\nINPUT FILE NAME = ";

// A valid header followed by parts that hold no pipe.
std::string inputWith(const test::HeaderOptions& o = {}, const std::string& parts = "PART A\r\n") {
    return test::headerText(o) + parts;
}

std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Text of the first record of a message in the shipped message file.
std::string firstLineOfMessage(int number) {
    const std::string file = test::readFile(fs::path(TALM_SOURCE_DIR) / "examples" / "MESSAGE");
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "%2d", number);
    for (std::size_t start = 0; start < file.size();) {
        std::size_t end = file.find("\r\n", start);
        std::string record = file.substr(start, end - start);
        if (record.compare(0, 2, prefix) == 0) return record.substr(2);
        start = end + 2;
    }
    return "<message " + std::to_string(number) + " missing>";
}

// Catches: start lines or title lines not in their record columns, the
// Korean title not in code page 949, or the prompt not behind the banner.
TEST(Run, StartLinesBannerAndPrompt) {
    test::TempDir dir;
    const test::RunResult run = test::runTalm(dir.path(), "");
    const std::string& c = run.console;
    const std::size_t first = c.find("\n  Storm Sewage Treatment Program \n");
    EXPECT_NE(first, std::string::npos) << c;
    // Record column 31, shown one column further left (column 1 is the carriage control).
    const std::size_t title = c.find("\n" + std::string(29, ' ') + "P R O G R A M    T A L M");
    EXPECT_NE(title, std::string::npos) << c;
    // "우  수  수  리  계  산  PROGRAM" at record column 26; bytes from an independent cp949 codec.
    const std::size_t korean =
        c.find("\n" + std::string(24, ' ') + "\xbf\xec  \xbc\xf6  \xbc\xf6  \xb8\xae  \xb0\xe8  \xbb\xea  PROGRAM\n");
    EXPECT_NE(korean, std::string::npos) << c;
    const std::size_t prompt = c.find(kPrompt);
    EXPECT_NE(prompt, std::string::npos) << c;
    EXPECT_LT(first, title);
    EXPECT_LT(title, korean);
    EXPECT_LT(korean, prompt);
}

// Each row: a typed file name, and the listing and summary names it must give.
// Catches: the base name not cut at the first "." or blank or after eight
// characters, the input opened under the cut name, work files left behind,
// a normal run not ending with status 0 and the stop line.
TEST(Run, BaseNameOfTheOutputFiles) {
    struct Row {
        const char* typed;
        const char* input;
        const char* base;
    };
    const Row rows[] = {
        {"DATA.TXT", "DATA.TXT", "DATA"},
        {"NETWORK1", "NETWORK1", "NETWORK1"},
        {"LONGNAME12", "LONGNAME12", "LONGNAME"},
        {"AB CD.DAT", "AB CD.DAT", "AB"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        test::TempDir dir;
        test::writeFile(dir / r.input, inputWith());
        test::writeFile(dir / (std::string(r.base) + ".OUT"), "OLD LISTING\r\n");  // replaced by the run
        test::writeFile(dir / (std::string(r.base) + ".SRT"), "OLD SUMMARY\r\n");
        const test::RunResult run = test::runTalm(dir.path(), std::string(r.typed) + "\n");
        EXPECT_EQ(run.status, 0) << run.console;
        EXPECT_EQ(count(run.console, kPrompt), 1u);
        EXPECT_TRUE(run.console.ends_with(kStop)) << run.console;
        const std::set<std::string> expected = {r.input,
                                                std::string(r.base) + ".OUT",
                                                std::string(r.base) + ".SRT",
                                                "MESSAGE",
                                                "console.in",
                                                "console.out",
                                                "console.err"};
        EXPECT_EQ(filesIn(dir.path()), expected);
        EXPECT_EQ(test::readFile(dir / (std::string(r.base) + ".OUT")).find("OLD LISTING"), std::string::npos);
        EXPECT_EQ(test::readFile(dir / (std::string(r.base) + ".SRT")).find("OLD SUMMARY"), std::string::npos);
    }
}

// Catches: an empty base name accepted (files ".OUT" and ".SRT" created), the
// name not asked for again, or the end of the input answered with a loop.
TEST(Run, EmptyBaseNameAsksAgain) {
    test::TempDir dir;
    test::writeFile(dir / "DATA.TXT", inputWith());
    const test::RunResult run = test::runTalm(dir.path(), "\n.DAT\n DATA.TXT\nDATA.TXT\n");
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(count(run.console, kPrompt), 4u) << run.console;
    EXPECT_EQ(count(run.console, "base name"), 3u) << run.console;
    EXPECT_TRUE(fs::exists(dir / "DATA.OUT"));
    EXPECT_FALSE(fs::exists(dir / ".OUT"));
    EXPECT_FALSE(fs::exists(dir / ".SRT"));

    test::TempDir ended;
    const test::RunResult none = test::runTalm(ended.path(), "\n\n");
    EXPECT_NE(none.status, 0);
    EXPECT_EQ(count(none.console, kPrompt), 3u) << none.console;  // two refusals, then the end of input
    EXPECT_TRUE(none.console.ends_with(kStop)) << none.console;
    EXPECT_FALSE(fs::exists(ended / ".OUT"));
}

// Each row: a typed name that cannot be read as the input file. Catches: the
// report without the file's name or the system's reason, on more than one
// line, a crash instead of the stop, or the listing created anyway.
TEST(Run, InputFileThatCannotBeRead) {
    struct Row {
        const char* typed;
        bool directory;
        const char* reason;
    };
    const Row rows[] = {
        {"NOFILE.DAT", false, "No such file or directory"},
        {"FOLDER", true, "Is a directory"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.typed);
        test::TempDir dir;
        if (r.directory) fs::create_directory(dir / r.typed);
        const test::RunResult run = test::runTalm(dir.path(), std::string(r.typed) + "\n");
        EXPECT_NE(run.status, 0);
        const std::size_t prompt = run.console.rfind(kPrompt);
        ASSERT_NE(prompt, std::string::npos) << run.console;
        const std::string after = run.console.substr(prompt + kPrompt.size());
        EXPECT_EQ(after.substr(0, after.find(kStop)).find('\n', 1), std::string::npos) << after;
        EXPECT_NE(after.find(r.typed), std::string::npos) << after;
        EXPECT_NE(after.find(r.reason), std::string::npos) << after;
        EXPECT_TRUE(after.ends_with(kStop)) << after;
        const std::string base = std::string(r.typed).substr(0, std::string(r.typed).find('.'));
        EXPECT_FALSE(fs::exists(dir / (base + ".OUT")));
        EXPECT_FALSE(fs::exists(dir / (base + ".SRT")));
    }
}

// Catches: DMIN > DMAX not stopping after message 1, asking whether to go on
// although no part has been read, converting the input, or exiting with 0.
TEST(Run, SmallestSizeAboveLargestStopsAfterMessageOne) {
    test::TempDir dir;
    test::HeaderOptions o;
    o.DMIN = 0.8;
    o.DMAX = 0.6;
    test::writeFile(dir / "DATA.TXT", inputWith(o, "PART A\r\nPART B\r\n"));
    const test::RunResult run = test::runTalm(dir.path(), "DATA.TXT\nY\n");
    EXPECT_NE(run.status, 0);
    std::string explanation = firstLineOfMessage(1);
    explanation.resize(70, ' ');
    const std::string report = kPrompt + "\n\a\n    Error !! Maximam size < Minimam size \n    " + explanation;
    EXPECT_NE(run.console.find(report), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find("Next Part Continue"), std::string::npos);
    EXPECT_EQ(run.console.find("Data conversion"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir / "$$$.$$$"));
    EXPECT_TRUE(run.console.ends_with(kStop)) << run.console;
}

// Catches: a header value the design cannot use reaching the design, or its
// stop exiting with 0 or not naming the line.
TEST(Run, RefusedHeaderStops) {
    test::TempDir dir;
    test::HeaderOptions o;
    o.VMAX = 0.5;  // below VMIN 0.8
    test::writeFile(dir / "DATA.TXT", inputWith(o));
    const test::RunResult run = test::runTalm(dir.path(), "DATA.TXT\n");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.console.find("\n\a\n"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("line 39"), std::string::npos) << run.console;
    EXPECT_FALSE(fs::exists(dir / "$$$.$$$"));
    EXPECT_TRUE(run.console.ends_with(kStop)) << run.console;
}

// Catches: a header line that cannot be read reported without file, line and
// columns, or the run going on.
TEST(Run, UnreadableHeaderField) {
    test::TempDir dir;
    std::string text = inputWith();
    const std::string right = "  formula code             1\r\n";
    text.replace(text.find(right), right.size(), "  formula code             X\r\n");
    test::writeFile(dir / "DATA.TXT", text);
    const test::RunResult run = test::runTalm(dir.path(), "DATA.TXT\n");
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.console.find("\nFile DATA.TXT, line 5, columns 24-28: \"    X\" cannot be read as a number" + kStop),
              std::string::npos)
        << run.console;
}

// Catches: a listing that could not be written (the file-size limit is
// reached part way) passed off as a normal run, left cut under its name, or
// taking the earlier listing and summary with it; its temporary file left.
TEST(Run, ListingThatCannotBeWrittenIsNoNormalEnd) {
    test::TempDir dir;
    test::writeFile(dir / "DATA.TXT", inputWith({}, "PART A\r\nPART B\r\nPART C\r\nPART D\r\nPART E\r\n"));
    test::writeFile(dir / "DATA.OUT", "OLD LISTING\r\n");
    test::writeFile(dir / "DATA.SRT", "OLD SUMMARY\r\n");
    // Five pages of about 2 KB each against a limit of 4 KB (8 blocks of 512 bytes).
    const test::RunResult run = test::runTalmCommand(dir.path(), "", "DATA.TXT\n", "ulimit -f 8");
    EXPECT_EQ(run.status, 74) << run.console;
    EXPECT_NE(run.console.find("Cannot write file DATA.OUT: File too large"), std::string::npos) << run.console;
    EXPECT_TRUE(run.console.ends_with(kStop)) << run.console;
    EXPECT_EQ(test::readFile(dir / "DATA.OUT"), "OLD LISTING\r\n");
    EXPECT_EQ(test::readFile(dir / "DATA.SRT"), "OLD SUMMARY\r\n");
    // The work files stay after a stop, as after every stop of the dialogue.
    const std::set<std::string> expected = {"DATA.TXT",   "DATA.OUT",    "DATA.SRT",    "MESSAGE",
                                            "console.in", "console.out", "console.err", "console.status",
                                            "$$$.$$$",    "$$2.$$$",     "$$4.$$$"};
    EXPECT_EQ(filesIn(dir.path()), expected);
}

// Catches: a missing message file stopping the run or hiding the report, and
// the message file not looked up in the current directory before the one
// beside the program.
TEST(Run, MessageFileLookup) {
    test::HeaderOptions bad;
    bad.DMIN = 0.8;
    bad.DMAX = 0.6;
    {
        SCOPED_TRACE("no message file anywhere, normal run");
        test::TempDir dir;
        test::writeFile(dir / "DATA.TXT", inputWith());
        const test::RunResult run = test::runTalm(dir.path(), "DATA.TXT\n", false);
        EXPECT_EQ(run.status, 0) << run.console;
        EXPECT_TRUE(run.console.ends_with(kStop)) << run.console;
    }
    {
        SCOPED_TRACE("no message file anywhere, error report");
        test::TempDir dir;
        test::writeFile(dir / "DATA.TXT", inputWith(bad));
        const test::RunResult run = test::runTalm(dir.path(), "DATA.TXT\n", false);
        EXPECT_NE(run.status, 0);
        const std::string tail = run.console.substr(run.console.find("Minimam size"));
        EXPECT_EQ(count(tail, "\n"), 3u) << tail;  // the message line, the missing-file line, the stop line
        EXPECT_NE(tail.find("\"MESSAGE\""), std::string::npos) << tail;
        EXPECT_NE(tail.find("not found"), std::string::npos) << tail;
        EXPECT_TRUE(tail.ends_with(kStop)) << tail;
    }
    {
        SCOPED_TRACE("current directory first, then beside the program");
        test::TempDir dir;
        test::writeFile(dir / "DATA.TXT", inputWith(bad));
        fs::create_directories(dir / "bin");
        test::writeFile(dir / "bin" / "MESSAGE", " 1BESIDE THE PROGRAM\r\n99\r\n");
        test::RunResult run = test::runTalm(dir.path(), "DATA.TXT\n", false);
        EXPECT_NE(run.console.find("\n    BESIDE THE PROGRAM"), std::string::npos) << run.console;
        test::writeFile(dir / "MESSAGE", " 1IN THE CURRENT DIRECTORY\r\n99\r\n");
        run = test::runTalm(dir.path(), "DATA.TXT\n", false);
        EXPECT_NE(run.console.find("\n    IN THE CURRENT DIRECTORY"), std::string::npos) << run.console;
        EXPECT_EQ(run.console.find("BESIDE"), std::string::npos) << run.console;
    }
}

// Every regular file of a folder with its size and a hash of its bytes (a
// file of more than a megabyte with its size only).
std::map<std::string, std::string> contentsOf(const fs::path& dir) {
    constexpr std::uintmax_t kLarge = 1u << 20;
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file() || e.path().filename().string().starts_with("console.")) continue;
        std::string summary = std::to_string(e.file_size()) + " bytes";
        if (e.file_size() <= kLarge) summary += ", hash " + std::to_string(std::hash<std::string>{}(test::readFile(e.path())));
        files[e.path().filename().string()] = summary;
    }
    return files;
}

// Each row: a typed name, the files set up before the run, the exit status
// and the words of the report. Catches: an input destroyed by its own run
// (named like the listing, linked to it, named like a work file), a typed
// control character opening one file and writing another, a named pipe
// blocking the run or a device or huge file read into memory, a header typo
// emptying the earlier listing and summary - in short, any file on disk
// changed by a run that refuses its input, or such a run ending with 0.
TEST(Run, RefusedInputChangesNothing) {
    struct Row {
        const char* what;
        std::string typed;
        int status;
        const char* words;
    };
    const std::string good = inputWith();
    std::string typo = good;
    const std::string formula = "  formula code             1\r\n";
    typo.replace(typo.find(formula), formula.size(), "  formula code             X\r\n");
    const Row rows[] = {
        {"input named like its listing", "NET.OUT\n", 65, "same file as the listing NET.OUT"},
        {"input named like the converted work file", "$$$.$$$\n", 65, "same file as a work file"},
        {"listing a link to the input", "DATA.TXT\n", 65, "same file as the listing DATA.OUT"},
        {"NUL in the typed name", std::string("N\0.DAT\n", 8), 65, "control character (code 0)"},
        {"named pipe", "FIFO.DAT\n", 66, "not a regular file"},
        {"device", "ZERO\n", 66, "not a regular file"},
        {"file larger than 256 MB", "HUGE.DAT\n", 65, "larger than 256 MB"},
        {"header typo", "TYPO.DAT\n", 65, "cannot be read as a number"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        test::TempDir dir;
        test::writeFile(dir / "NET.OUT", good);
        test::writeFile(dir / "$$$.$$$", good);
        test::writeFile(dir / "DATA.TXT", good);
        fs::create_symlink("DATA.TXT", dir / "DATA.OUT");
        test::writeFile(dir / "N", good);
        ASSERT_EQ(mkfifo((dir / "FIFO.DAT").c_str(), 0600), 0);
        fs::create_symlink("/dev/zero", dir / "ZERO");
        test::writeFile(dir / "HUGE.DAT", good);
        fs::resize_file(dir / "HUGE.DAT", 300u * 1024u * 1024u);  // sparse: no disk space taken
        test::writeFile(dir / "TYPO.DAT", typo);
        for (const char* name : {"N.OUT", "N.SRT", "FIFO.OUT", "ZERO.OUT", "TYPO.OUT", "TYPO.SRT"})
            test::writeFile(dir / name, std::string("EARLIER ") + name + "\r\n");
        fs::copy_file(fs::path(TALM_SOURCE_DIR) / "examples" / "MESSAGE", dir / "MESSAGE");
        const auto before = contentsOf(dir.path());
        const test::RunResult run = test::runTalm(dir.path(), row.typed);
        EXPECT_EQ(run.status, row.status) << run.console;
        EXPECT_NE(run.console.find(row.words), std::string::npos) << run.console;
        EXPECT_TRUE(run.console.ends_with(kStop)) << run.console;
        EXPECT_EQ(contentsOf(dir.path()), before);
    }
}

// Catches: a typed name longer than 12 characters cut without a word.
TEST(Run, LongTypedNameIsCutWithAWord) {
    test::TempDir dir;
    test::writeFile(dir / "ABCDEFGH.TXT", inputWith());
    const test::RunResult run = test::runTalm(dir.path(), "ABCDEFGH.TXTXYZ\n");
    EXPECT_EQ(run.status, 0) << run.console;
    EXPECT_NE(run.console.find("\n  The name is longer than 12 characters; only \"ABCDEFGH.TXT\" is used."),
              std::string::npos)
        << run.console;
    EXPECT_TRUE(fs::exists(dir / "ABCDEFGH.OUT"));
}

// Catches: a second dialogue run in a folder where one is in progress
// writing the same fixed work files instead of stopping with 75; the lock
// leaving anything behind or outliving its run.
TEST(Run, SecondDialogueInOneFolderStops) {
    test::TempDir dir;
    test::writeFile(dir / "DATA.TXT", inputWith());
    fs::copy_file(fs::path(TALM_SOURCE_DIR) / "examples" / "MESSAGE", dir / "MESSAGE");
    // The first run waits at its prompt for as long as its console input stays open.
    const std::string first = "cd " + test::shellQuoted(dir.path().string()) + " && " +
                              test::shellQuoted(TALM_EXE) + " > first.out 2>&1";
    FILE* console = popen(first.c_str(), "w");
    ASSERT_NE(console, nullptr);
    const auto atPrompt = [&] {
        return fs::exists(dir / "first.out") &&
               test::readFile(dir / "first.out").find("INPUT FILE NAME") != std::string::npos;
    };
    for (int i = 0; i < 200 && !atPrompt(); ++i) usleep(50000);
    ASSERT_TRUE(atPrompt());
    const test::RunResult second = test::runTalm(dir.path(), "DATA.TXT\n");
    EXPECT_EQ(second.status, 75) << second.console;
    EXPECT_NE(second.console.find("Another TALM run is working in this folder"), std::string::npos)
        << second.console;
    EXPECT_EQ(second.console.find("INPUT FILE NAME"), std::string::npos) << second.console;
    EXPECT_FALSE(fs::exists(dir / "DATA.OUT"));
    std::fputs("DATA.TXT\n", console);
    EXPECT_EQ(WEXITSTATUS(pclose(console)), 0);
    EXPECT_TRUE(fs::exists(dir / "DATA.OUT"));
    // The lock is gone with its run: the next run goes ahead, and nothing of it is left.
    EXPECT_EQ(test::runTalm(dir.path(), "DATA.TXT\n").status, 0);
    EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"DATA.TXT", "DATA.OUT", "DATA.SRT", "MESSAGE", "first.out",
                                                           "console.in", "console.out", "console.err"}));
}

// Catches: a console pipe closed by its reader killing the run by SIGPIPE
// (no clean stop, earlier files emptied) instead of a write error, exit 74.
TEST(Run, ClosedConsolePipeIsAWriteError) {
    test::TempDir dir;
    test::writeFile(dir / "DATA.TXT", inputWith());
    test::writeFile(dir / "DATA.OUT", "EARLIER\r\n");
    test::writeFile(dir / "console.in", "DATA.TXT\n");
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);  // the reader is gone before the first line is written
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, (dir / "console.in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&files, 2, (dir / "console.err").c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);  // as a shell would start it, whatever this test process does
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    const std::string exe = TALM_EXE;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    const std::string cwd = fs::current_path().string();
    fs::current_path(dir.path());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), &files, &attributes, argv, environ);
    fs::current_path(cwd);
    close(pipeEnds[1]);
    ASSERT_EQ(spawned, 0);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 74);
    EXPECT_NE(test::readFile(dir / "console.err").find("Cannot write to the console"), std::string::npos);
    EXPECT_EQ(test::readFile(dir / "DATA.OUT"), "EARLIER\r\n");
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
}

}  // namespace
}  // namespace talm
