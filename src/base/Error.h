#pragma once

#include <string>
#include <string_view>

namespace nearkit {

// A failure whose description is the exact sentence shown to the user or the AI app.
// The kind and code keep the cause, so that code which must react to it (a busy database,
// a full disk, a file over a budget) tests the code and never the sentence.
struct Error {
    enum class Kind {
        Failure,             // a sentence for the user; no cause beyond it
        Cancelled,           // never shown, only obeyed
        System,              // `code` is the errno
        Database,            // `code` is the SQLite extended result code
        TooLarge,            // the input needs more memory or nesting than a call may spend on it
        PasswordProtected,   // the content is encrypted with a password only the user knows
        ViewingOnly,         // the content is encrypted for viewing only (a distribution document)
        OtherFormat,         // another format than the extension names (an older version), which no reader here reads
    };

    std::string description;
    Kind kind = Kind::Failure;
    int code = 0;

    static Error cancellation() { return Error { "The operation was cancelled.", Kind::Cancelled }; }
    // "context: strerror(code)", or the bare strerror text when there is no context.
    static Error fromErrno(int code, std::string_view context = {});
    static Error database(int code, std::string description) { return Error { std::move(description), Kind::Database, code }; }
    static Error tooLarge(std::string description) { return Error { std::move(description), Kind::TooLarge }; }
    // Too large in depth rather than size: nesting beyond what a reader follows.
    static constexpr int kNesting = 1;
    static Error tooDeep(std::string description) { return Error { std::move(description), Kind::TooLarge, kNesting }; }

    bool isCancellation() const { return kind == Kind::Cancelled; }
    bool isSystem(int errnoValue) const { return kind == Kind::System && code == errnoValue; }

    friend bool operator==(const Error&, const Error&) = default;
};

}
