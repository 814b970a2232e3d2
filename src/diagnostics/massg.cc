#include "diagnostics/massg.h"

namespace talm {

namespace {
const Format kNumberOnly("(I2)");
const Format kNumberAndText("(I2,A70)");
const Format kShowText("(5X,A70)");
const Format kPrompt("(A\\)");
constexpr std::size_t kTextLength = 70;
constexpr const char* kContinuePrompt = "  Next Part Continue... (Y/N) ? ";
}  // namespace

std::optional<TextReader> openMessageFile(const std::vector<std::string>& candidates) {
    for (const std::string& path : candidates) {
        try {
            return TextReader::open(path);
        } catch (const RecordError&) {
        }
    }
    return std::nullopt;
}

bool MASSG(Console& console, TextReader* messageFile, int number) {
    if (messageFile == nullptr) {
        console.writeRecord(std::string("     (The message file \"") + kMessageFileName +
                            "\" was not found: no explanation of message " + std::to_string(number) + ".)");
        return false;
    }
    TextReader& file = *messageFile;
    file.rewind();
    std::int32_t NMSG = 0;
    std::string MTEXT;
    while (true) {
        // A record whose number cannot be read is passed over: one bad line
        // must not hide the explanations behind it.
        const ReadResult r = file.read(kNumberOnly, {InItem::integer(NMSG)});
        if (r.status == ReadStatus::EndOfFile) return false;
        if (r && NMSG == number) break;
    }
    file.backspace();
    file.read(kNumberAndText, {InItem::integer(NMSG), InItem::chars(MTEXT, kTextLength)});
    console.write(kShowText, {std::string_view(MTEXT)});
    while (true) {
        // The end of the file inside a message ends the message there.
        if (!file.read(kNumberAndText, {InItem::integer(NMSG), InItem::chars(MTEXT, kTextLength)})) return true;
        if (NMSG != 0) return true;
        console.write(kShowText, {std::string_view(MTEXT)});
    }
}

void showRunStop(Console& console, TextReader* messageFile, const RunStop& stop) {
    for (const std::string& record : stop.records()) console.writeRecord(record);
    if (stop.message() == 0) return;
    // A stop that shows nothing but its explanation says in a line of its
    // own what stopped the run when that explanation cannot be shown.
    if (messageFile == nullptr)
        for (const std::string& record : stop.unexplained()) console.writeRecord(record);
    if (!MASSG(console, messageFile, stop.message()) && messageFile != nullptr)
        for (const std::string& record : stop.unexplained()) console.writeRecord(record);
}

AfterError errorProcedure(Console& console, TextReader* messageFile, const PartError& error, int MORE,
                          char& PART) {
    console.list({std::string_view(&kBell, 1)});
    console.list({std::string_view(error.line())});
    for (const std::string& line : error.more()) console.list({std::string_view(line)});
    if (error.message() != 0) MASSG(console, messageFile, error.message());
    if (MORE != 1) return AfterError::Stop;
    console.write(kPrompt, {std::string_view(kContinuePrompt)});
    auto answer = console.readLine();
    PART = answer && !answer->empty() ? answer->front() : ' ';
    return PART == 'Y' ? AfterError::NextPart : AfterError::Stop;
}

}  // namespace talm
