// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the commands write their text: UTF-8 handed to the standard streams (or, in the tests,
// to a string). Buffered; what is written reaches the stream at Flush or when the buffer fills.

#include <cstdio>
#include <string>
#include <string_view>

namespace pennarow::cli {

class Output {
public:
    virtual ~Output() = default;
    virtual void Write(std::string_view utf8) = 0;
    virtual void Flush() {}
    // True for a terminal (a console on Windows), where a progress line may be shown.
    virtual bool IsTerminal() const { return false; }
    // True for a file on a disk that is still empty (not one appended to).
    virtual bool IsEmptyFile() const { return false; }
};

class StringOutput final : public Output {
public:
    void Write(std::string_view utf8) override { text.append(utf8); }
    std::string text;
};

// The process's standard output or standard error. On Windows a console gets the text as
// UTF-16 through WriteConsoleW, so that every character shows whatever the console's code page
// is; a pipe or a file gets the UTF-8 bytes unchanged.
class StreamOutput final : public Output {
public:
    explicit StreamOutput(std::FILE* stream);
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;
    ~StreamOutput() override;

    void Write(std::string_view utf8) override;
    void Flush() override;
    bool IsTerminal() const override { return terminal_; }
    bool IsEmptyFile() const override;
    // True once any write to the stream has failed (a full disk, a closed pipe).
    bool failed() const { return std::ferror(stream_) != 0; }

private:
    // The platform's part: readies the stream and tells whether it is a terminal, and writes.
    static bool Prepare(std::FILE* stream);
    void WriteNow(std::string_view utf8);

    std::FILE* stream_;
    bool terminal_ = false;
    std::string buffer_;
};

} // namespace pennarow::cli
