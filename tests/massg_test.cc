// Message routine and error procedure: lookup by number in the message file,
// continuation records, the console lines of a report and the continue prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/errors.h"
#include "diagnostics/massg.h"
#include "records/console.h"
#include "records/text_file.h"
#include "test_support.h"

namespace talm {
namespace {

// A message-file record as shown on the console: four blanks after the
// carriage-control column, then the 70 columns of text.
std::string shown(const std::string& text) {
    std::string t = text;
    t.resize(70, ' ');
    return "\n    " + t;
}

std::string massg(const std::string& file, int number) {
    TextReader messages = TextReader::fromText("MESSAGE", file);
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    MASSG(console, &messages, number);
    return out.str();
}

// Each row: a message file, the number asked for, and what the console must show.
TEST(Massg, LooksUpMessagesByNumber) {
    struct Row {
        const char* fault;
        std::string file;
        int number;
        std::string expected;
    };
    const std::string tail = "99\r\n";
    const std::vector<Row> rows = {
        {"continuation records not shown, or the next message shown too",
         " 1FIRST\r\n  second\r\n  third\r\n 2OTHER\r\n" + tail, 1,
         shown("FIRST") + shown("second") + shown("third")},
        {"a number occurring twice shows the later occurrence, or both",
         " 3EARLY\r\n 4X\r\n 3LATE\r\n" + tail, 3, shown("EARLY")},
        {"an empty continuation line ends the message instead of showing blanks",
         " 5TOP\r\n\r\n  BOTTOM\r\n" + tail, 5, shown("TOP") + shown("") + shown("BOTTOM")},
        {"a number the file lacks shows some text", " 1A\r\n 2B\r\n" + tail, 18, ""},
        {"a number written in column 1 is not read as ten times itself",
         "1 TEN\r\n 1ONE\r\n" + tail, 1, shown("ONE")},
        {"the ten-times reading of column 1 not found under its number", "1 TEN\r\n 1ONE\r\n" + tail, 10,
         shown("TEN")},
        {"one unreadable number column hides every message behind it", " 1A\r\nxxB\r\n 2C\r\n" + tail, 2,
         shown("C")},
        {"a file ending inside a message loses the message or fails",
         " 1A\r\n 6LAST\r\n  more", 6, shown("LAST") + shown("more")},
        {"text beyond column 72 shown, or text not taken from column 3",
         " 7" + std::string(70, 'a') + "IGNORED\r\n" + tail, 7, shown(std::string(70, 'a'))},
        {"lone LF line ends not taken as record ends", " 8A\n  B\n 9C\n", 8, shown("A") + shown("B")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fault);
        EXPECT_EQ(massg(r.file, r.number), r.expected);
    }
}

// Catches: a second lookup failing because the first left the file at its
// end (each call must start again from the top).
TEST(Massg, EveryCallStartsFromTheTop) {
    TextReader messages = TextReader::fromText("MESSAGE", " 1A\r\n 2B\r\n99\r\n");
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    MASSG(console, &messages, 2);
    MASSG(console, &messages, 18);
    MASSG(console, &messages, 1);
    MASSG(console, &messages, 2);
    EXPECT_EQ(out.str(), shown("B") + shown("A") + shown("B"));
}

// Catches: a missing message file crashing the report or passing in silence.
TEST(Massg, MissingFileSaysSoOnOneLine) {
    std::istringstream in;
    std::ostringstream out;
    Console console(in, out);
    MASSG(console, nullptr, 5);
    const std::string text = out.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_NE(text.find("\"MESSAGE\""), std::string::npos) << text;
    EXPECT_NE(text.find("not found"), std::string::npos) << text;
}

// Catches: the first readable message file of the candidates (current
// directory, then beside the program) not preferred, or a missing candidate
// ending the search.
TEST(Massg, MessageFileCandidatesInOrder) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "here");
    std::filesystem::create_directories(dir / "beside");
    test::writeFile(dir / "here" / "MESSAGE", " 1HERE\r\n99\r\n");
    test::writeFile(dir / "beside" / "MESSAGE", " 1BESIDE\r\n99\r\n");
    const std::string missing = (dir / "none" / "MESSAGE").string();
    const std::string here = (dir / "here" / "MESSAGE").string();
    const std::string beside = (dir / "beside" / "MESSAGE").string();

    auto first = openMessageFile({missing, here, beside});
    ASSERT_TRUE(first.has_value());
    auto record = first->nextRecord();
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(*record, " 1HERE");

    auto second = openMessageFile({missing, beside});
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*second->nextRecord(), " 1BESIDE");

    EXPECT_FALSE(openMessageFile({missing}).has_value());

    // A directory of that name is passed over like a missing file.
    std::filesystem::create_directories(dir / "folder" / "MESSAGE");
    auto third = openMessageFile({(dir / "folder" / "MESSAGE").string(), beside});
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(*third->nextRecord(), " 1BESIDE");
}

// Each row: a stop shown only by its explanation. Catches: its own line shown
// although the explanation is there (the console must stay as it was), or
// missing when the message file lacks the message or is missing, or shown
// after the missing-file line.
TEST(Massg, StopWithoutExplanationSaysItself) {
    const RunStop stop({}, 9, {" \a", "    OWN LINE"});
    struct Row {
        const char* file;  // nullptr: no message file
        std::string expected;
    };
    const Row rows[] = {
        {" 9NOT LISTED\r\n99\r\n", shown("NOT LISTED")},
        {" 8OTHER\r\n99\r\n", "\n\a\n   OWN LINE"},
        {nullptr, "\n\a\n   OWN LINE\n    (The message file \"MESSAGE\" was not found: no explanation of message 9.)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file ? r.file : "no file");
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out);
        std::optional<TextReader> messages;
        if (r.file) messages.emplace(TextReader::fromText("MESSAGE", r.file));
        showRunStop(console, messages ? &*messages : nullptr, stop);
        EXPECT_EQ(out.str(), r.expected);
    }
}

struct Procedure {
    AfterError after;
    char PART;
    std::string shown;
    std::string unread;  // console input the procedure left unread
};

Procedure runProcedure(const std::string& answers, int MORE) {
    TextReader messages = TextReader::fromText("MESSAGE", "12OVER\r\n  SPECIFIED\r\n13NEXT\r\n99\r\n");
    std::istringstream in(answers);
    std::ostringstream out;
    Console console(in, out);
    Procedure p;
    p.PART = 'A';
    p.after = errorProcedure(console, &messages, PartError("    Error !! Controll V S D is Over range ", 12), MORE,
                             p.PART);
    p.shown = out.str();
    std::getline(in, p.unread, '\0');
    return p;
}

// Each row: an answer at the continue prompt. Catches: lower case or an empty
// answer taken as yes, only the exact "Y" accepted, the end of the input not
// taken as a stop.
TEST(Massg, ErrorProcedureAnswers) {
    struct Row {
        const char* answer;
        AfterError after;
        char PART;
    };
    const Row rows[] = {
        {"Y\n", AfterError::NextPart, 'Y'}, {"YES\n", AfterError::NextPart, 'Y'}, {"Y\r\n", AfterError::NextPart, 'Y'},
        {"y\n", AfterError::Stop, 'y'},     {"N\n", AfterError::Stop, 'N'},       {"\n", AfterError::Stop, ' '},
        {" Y\n", AfterError::Stop, ' '},    {"", AfterError::Stop, ' '},
    };
    const std::string report = "\n\a\n    Error !! Controll V S D is Over range " + shown("OVER") + shown("SPECIFIED");
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string("answer [") + r.answer + "]");
        Procedure p = runProcedure(r.answer, 1);
        EXPECT_EQ(p.after, r.after);
        EXPECT_EQ(p.PART, r.PART);
        EXPECT_EQ(p.shown, report + "\n Next Part Continue... (Y/N) ? ");
    }
}

// Catches: the prompt shown, or an answer read, when no part follows.
TEST(Massg, ErrorProcedureWithoutFollowingPart) {
    Procedure p = runProcedure("Y\n", 0);
    EXPECT_EQ(p.after, AfterError::Stop);
    EXPECT_EQ(p.shown, "\n\a\n    Error !! Controll V S D is Over range " + shown("OVER") + shown("SPECIFIED"));
    EXPECT_EQ(p.unread, "Y\n");
    EXPECT_EQ(p.PART, 'A');
}

}  // namespace
}  // namespace talm

namespace talm {
namespace {

// Catches: a shipped message file whose records break the format (a number
// not right-justified, text beyond column 72, LF-only line ends, non-ASCII
// text), a message missing or present twice, number 18 present, or no closing
// record after the last message.
TEST(Massg, ShippedMessageFile) {
    const std::string file = test::readFile(std::filesystem::path(TALM_SOURCE_DIR) / "examples" / "MESSAGE");
    ASSERT_TRUE(file.ends_with("\r\n"));
    std::vector<std::string> records;
    for (std::size_t start = 0; start < file.size();) {
        const std::size_t end = file.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        records.push_back(file.substr(start, end - start));
        start = end + 2;
    }
    std::vector<int> numbers;
    for (const std::string& r : records) {
        SCOPED_TRACE(r);
        EXPECT_LE(r.size(), 72u);
        EXPECT_EQ(r.find('\n'), std::string::npos);
        EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](char c) { return c >= 32 && c < 127; }));
        const std::string column12 = (r + "  ").substr(0, 2);
        if (column12 == "  ") continue;
        ASSERT_NE(column12[1], ' ') << "number not right-justified";
        numbers.push_back(std::stoi(column12));
    }
    ASSERT_FALSE(numbers.empty());
    const int closing = numbers.back();
    numbers.pop_back();
    EXPECT_EQ(records.back().substr(0, 2), std::to_string(closing));
    std::vector<int> expected;
    for (int n = 1; n <= 23; ++n)
        if (n != 18) expected.push_back(n);
    EXPECT_EQ(numbers, expected);
    EXPECT_TRUE(std::find(expected.begin(), expected.end(), closing) == expected.end());

    // Every message shows at least one line through the message routine.
    TextReader messages = TextReader::fromText("MESSAGE", file);
    for (int n : expected) {
        SCOPED_TRACE(n);
        std::istringstream in;
        std::ostringstream out;
        Console console(in, out);
        MASSG(console, &messages, n);
        const std::string text = out.str();
        EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 2);
    }
}

}  // namespace
}  // namespace talm
