// Standard error held back while it is no terminal: a run with thousands
// of warnings writes them in large pieces instead of one write per line,
// and a console sent to one file gets the same bytes in the same order as
// with an unbuffered standard error.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>

namespace talm {

// A stream buffer over a file descriptor that writes when it is full, when
// it is flushed, and when it is destroyed. A failed write is the stream's
// error (badbit), as for any stream.
class DescriptorBuffer : public std::streambuf {
public:
    explicit DescriptorBuffer(int descriptor);
    ~DescriptorBuffer() override;
    DescriptorBuffer(const DescriptorBuffer&) = delete;
    DescriptorBuffer& operator=(const DescriptorBuffer&) = delete;

protected:
    int_type overflow(int_type c) override;
    int sync() override;

private:
    bool drain();
    int descriptor_;
    std::unique_ptr<char[]> buffer_;
};

// The console streams of a batch run. On a terminal, standard output and
// standard error themselves (the progress bar and the lines show as they
// come). Otherwise standard error is held back, and the two are tied as
// standard error is tied to standard output, and the other way round:
// standard output is flushed before an error line is held, and the held
// lines are written before anything goes to standard output. The held lines
// are written when the streams end.
class BatchStreams {
public:
    explicit BatchStreams(bool errIsTerminal);
    ~BatchStreams();
    BatchStreams(const BatchStreams&) = delete;
    BatchStreams& operator=(const BatchStreams&) = delete;

    std::ostream& out() { return *out_; }
    std::ostream& err() { return *err_; }

private:
    std::unique_ptr<DescriptorBuffer> held_;
    std::unique_ptr<std::ostream> heldErr_, tiedOut_;
    std::ostream* out_;
    std::ostream* err_;
};

}  // namespace talm
