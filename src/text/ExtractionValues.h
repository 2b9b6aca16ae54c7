#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace nearkit::TextExtractor {

// Whether PDF pages without a usable text layer may be recognised. Image files are always
// recognised, except with KeptOnly: then pages and images take the text an earlier recognition
// kept, when there is one, and nothing is recognised (the index reads files so).
enum class Ocr { Allowed, Off, KeptOnly };

// The limits of one extraction. Only the PDF reader applies them: it stops before further
// pages once either is spent.
struct Budget {
    int64_t characters = 0;   // user-perceived characters collected
    double seconds = 0;       // since the PDF reading began
};

// Where one read page lies in a result's text, in bytes: its marker from `start` to `textStart`
// (none when the selection held one page), then its text up to the next page's start less the
// blank line between pages. Later code finds pages here, never by looking for marker text, which
// a document may hold as its own words.
struct PageSpan {
    size_t start = 0;
    size_t textStart = 0;

    bool isMarked() const { return textStart > start; }
    friend bool operator==(const PageSpan&, const PageSpan&) = default;
};

// The outcome of one extraction. Page numbers are 1-based.
struct Result {
    std::string text;
    std::string method;            // one of the method names below
    int64_t pageCount = 1;         // of the document; a document or text file longer than one page has several
    std::vector<int64_t> pages;    // read, in the order read
    std::vector<int64_t> unread;   // asked for but left when the budget ran out, in the order asked
    std::vector<PageSpan> spans;   // one for each entry of `pages`, or none when the text is one page read whole

    friend bool operator==(const Result&, const Result&) = default;
};

namespace Method {
inline constexpr const char* kPdfText = "pdf-text";
inline constexpr const char* kPdfTextAndOcr = "pdf-text+ocr";
inline constexpr const char* kOcr = "ocr";
inline constexpr const char* kText = "text";
// "text (cp949)": a plain-text file decoded in an encoding other than UTF-8.
std::string textIn(const std::string& encoding);
// Whether the pages of a result of this method are Nearkit's own (documents and text files cut
// into pages of about kPageCharacters) rather than pages the file itself has.
bool hasOwnPages(std::string_view method);
}

// Why an extraction failed. The path carried is always the path exactly as the caller wrote it.
class Failure {
public:
    enum class Kind {
        NotFound,
        Unreadable,
        Unsupported,
        PageRange,
        Locked,
        Folder,
        LockedHwp,
        DistributionHwp,
        LockedDocument,
        OlderPowerPoint,
        TooLarge,
        TooDeep,
        Credentials
    };

    static Failure notFound(std::string path) { return { Kind::NotFound, std::move(path) }; }
    static Failure unreadable(std::string path) { return { Kind::Unreadable, std::move(path) }; }
    // `readableKinds` names the kinds that are read, from the extension table: "a PDF, an image (png, …), …".
    static Failure unsupported(std::string extension, std::string readableKinds)
    {
        return { Kind::Unsupported, std::move(extension), std::move(readableKinds) };
    }
    static Failure pageRange(std::string message) { return { Kind::PageRange, std::move(message) }; }
    static Failure locked(std::string path) { return { Kind::Locked, std::move(path) }; }
    static Failure folder(std::string path) { return { Kind::Folder, std::move(path) }; }
    // HWP documents whose text is encrypted: with the user's password, or as a distribution document.
    static Failure lockedHwp(std::string path) { return { Kind::LockedHwp, std::move(path) }; }
    static Failure distributionHwp(std::string path) { return { Kind::DistributionHwp, std::move(path) }; }
    // Another document (.xls, .ppt) encrypted with the user's password.
    static Failure lockedDocument(std::string path) { return { Kind::LockedDocument, std::move(path) }; }
    // A .ppt file of PowerPoint 95 or older, whose stream is laid out otherwise.
    static Failure olderPowerPoint(std::string path) { return { Kind::OlderPowerPoint, std::move(path) }; }
    // Unreadable within the memory a call may use (kCallMemoryBudget), or nested beyond what a reader follows.
    static Failure tooLarge(std::string path) { return { Kind::TooLarge, std::move(path) }; }
    static Failure tooDeep(std::string path) { return { Kind::TooDeep, std::move(path) }; }
    // A credential store or a private key (see CredentialFiles), never read.
    static Failure credentials(std::string path) { return { Kind::Credentials, std::move(path) }; }
    // The failure for a reader's error: too large or too deep when that is its cause, else unreadable.
    static Failure unreadableBecause(const Error& cause, std::string path);

    Kind kind() const { return m_kind; }
    const std::string& value() const { return m_value; }

    // The sentence the AI app receives.
    std::string description() const;
    // The same sentence as our error value, for callers that pass errors of every origin on.
    Error error() const { return Error { description() }; }

    friend bool operator==(const Failure&, const Failure&) = default;

private:
    Failure(Kind kind, std::string value, std::string detail = {}) : m_kind(kind), m_value(std::move(value)), m_detail(std::move(detail)) { }

    Kind m_kind;
    std::string m_value;
    std::string m_detail;
};

}
