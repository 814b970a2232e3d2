#include "cli/held_stream.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <iostream>

namespace talm {

namespace {
constexpr std::size_t kHeldBytes = std::size_t{1} << 16;
}  // namespace

DescriptorBuffer::DescriptorBuffer(int descriptor)
    : descriptor_(descriptor), buffer_(std::make_unique<char[]>(kHeldBytes)) {
    setp(buffer_.get(), buffer_.get() + kHeldBytes);
}

DescriptorBuffer::~DescriptorBuffer() { drain(); }

bool DescriptorBuffer::drain() {
    const char* next = pbase();
    const char* const end = pptr();
    bool written = true;
    while (next < end) {
        const ssize_t n = ::write(descriptor_, next, static_cast<std::size_t>(end - next));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;  // what is left is dropped: the stream reports the failure
            break;
        }
        next += n;
    }
    setp(buffer_.get(), buffer_.get() + kHeldBytes);
    return written;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
    if (!drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return drain() ? 0 : -1; }

BatchStreams::BatchStreams(bool errIsTerminal) : out_(&std::cout), err_(&std::cerr) {
    if (errIsTerminal) return;
    held_ = std::make_unique<DescriptorBuffer>(STDERR_FILENO);
    heldErr_ = std::make_unique<std::ostream>(held_.get());
    heldErr_->tie(&std::cout);
    // Standard output's own buffer, through a stream of its own tied to the
    // held lines (std::cout itself stays untied: ties must not run in a
    // circle).
    tiedOut_ = std::make_unique<std::ostream>(std::cout.rdbuf());
    tiedOut_->tie(heldErr_.get());
    out_ = tiedOut_.get();
    err_ = heldErr_.get();
}

BatchStreams::~BatchStreams() {
    if (heldErr_) heldErr_->flush();
}

}  // namespace talm
