#include "extract/TextExtractor.h"

#include "base/CredentialFiles.h"
#include "base/FileContents.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "documents/DocumentReader.h"
#include "extract/DecodedTextCache.h"
#include "extract/FileTypes.h"
#include "ocr/ImageFiles.h"
#include "ocr/OcrPool.h"
#include "ocr/RecognizedPageCache.h"
#include "ocr/TextRecognizer.h"
#include "pdf/PdfDocumentCache.h"
#include "pdf/PdfTextReader.h"
#include "pdf/TextLayerReader.h"
#include "text/DocumentLimits.h"
#include "text/PagedText.h"
#include "text/TextDecoding.h"
#include "wrap/mupdf/PdfDocument.h"

#include <sys/stat.h>

namespace nearkit::TextExtractor {

namespace {

Route routeOf(const std::string& extension)
{
    return fileTypeOf(extension).route;
}

unsigned textLayerThreads(Threads threads)
{
    switch (threads) {
    case Threads::Several: return defaultTextLayerThreads();
    case Threads::All: return allTextLayerThreads();
    case Threads::One: return 1;
    }
    return 1;
}

// FIFOs, devices and sockets exist but are no files to read: reading one could block forever.
bool isRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result wholeText(std::string text, std::string method)
{
    return Result { std::move(text), std::move(method), 1, { 1 }, {}, {} };
}

// Where the recognised pages of this version of the file are kept across calls, if anywhere.
std::optional<RecognizedPages> keptPagesOf(const std::string& standardized, const std::optional<FileIdentity>& identity)
{
    RecognizedPageCache* cache = RecognizedPageCache::shared();
    if (!cache || !identity)
        return std::nullopt;
    return RecognizedPages { *cache, standardized, *identity };
}

nearkit::Result<Result> recognizedImage(
    const std::string& path, const std::string& standardized, const std::string& extension, Ocr ocr, std::stop_token stop)
{
    std::optional<FileIdentity> identity = fileIdentity(standardized);
    auto kept = keptPagesOf(standardized, identity);
    if (auto text = kept ? kept->find(1) : std::nullopt)
        return wholeText(std::move(*text), Method::kOcr);
    if (ocr == Ocr::KeptOnly)
        return fail(Failure::unreadable(path).error());
    auto image = decodeImageFile(standardized, extension);
    if (!image)
        return fail(Failure::unreadable(path).error());
    // An image alone has no other pages to keep the OCR threads busy: its bands share them.
    // The recognizer's own error is passed on as it is.
    auto text = TRY(recognizeText(*image, std::move(stop), Spread::Bands));
    // Kept only when the image read was the version looked up: a file replaced meanwhile is not.
    if (kept && fileIdentity(standardized) == identity)
        kept->store(1, text);
    return wholeText(std::move(text), Method::kOcr);
}

// The pages of a text decoded by an earlier call.
nearkit::Result<Result> pagesOf(const DecodedFile& decoded, const std::optional<std::string>& pages, Budget budget)
{
    PagedText paged(pages, budget);
    replay(decoded.text, decoded.notes, paged);
    return paged.finish(decoded.method);
}

// Keeps what was decoded of the version `identity` for the next calls, unless the file changed meanwhile.
void keepDecoded(const std::string& standardized, const std::optional<FileIdentity>& identity, NotedText text, std::string method)
{
    if (identity && fileIdentity(standardized) == identity)
        DecodedTextCache::shared().keep(standardized, *identity,
            std::make_shared<const DecodedFile>(DecodedFile { std::move(text.text), std::move(method), std::move(text.notes) }));
}

std::shared_ptr<const DecodedFile> keptDecoded(const std::string& standardized, const std::optional<FileIdentity>& identity)
{
    return identity ? DecodedTextCache::shared().find(standardized, *identity) : nullptr;
}

// Passes a decoder's text on to the pages, keeping a copy for the next calls while it stays
// within the bound for text files.
class KeepingSink final : public TextSink {
public:
    // No decoding makes fewer bytes of text than half the file's (UTF-16's ASCII): a file over
    // twice the bound is not copied at all.
    KeepingSink(PagedText& pages, const std::optional<FileIdentity>& identity)
        : m_pages(pages)
        , m_small(identity && identity->size / 2 <= int64_t(DecodedTextCache::kMaxKeptTextFileBytes))
        , m_whole(m_small)
    {
    }
    void append(std::string_view utf8) override
    {
        m_pages.append(utf8);
        copy(utf8);
    }
    void appendStandingAlone(std::string_view utf8) override
    {
        m_pages.appendStandingAlone(utf8);
        copy(utf8);
    }
    void restart() override
    {
        m_pages.restart();
        m_copy.clear();
        m_whole = m_small;
    }
    std::optional<std::string> take() { return m_whole ? std::optional(std::move(m_copy)) : std::nullopt; }

private:
    void copy(std::string_view utf8)
    {
        if (m_whole && m_copy.size() + utf8.size() <= DecodedTextCache::kMaxKeptTextFileBytes)
            m_copy.append(utf8);
        else {
            m_whole = false;
            m_copy = std::string();
        }
    }
    PagedText& m_pages;
    const bool m_small;
    std::string m_copy;
    bool m_whole;
};

nearkit::Result<Result> document(
    const std::string& path, const std::string& standardized, const std::string& extension, const std::optional<std::string>& pages, Budget budget)
{
    std::optional<FileIdentity> identity = fileIdentity(standardized);
    if (auto kept = keptDecoded(standardized, identity))
        return pagesOf(*kept, pages, budget);
    auto text = readDocumentWithNotes(standardized, extension, kMaxDocumentTextBytes);
    if (!text) {
        bool hwp = fileTypeOf(extension).family == Family::Hwp;
        switch (text.error().kind) {
        case Error::Kind::PasswordProtected: return fail((hwp ? Failure::lockedHwp(path) : Failure::lockedDocument(path)).error());
        case Error::Kind::ViewingOnly: return fail(Failure::distributionHwp(path).error());
        case Error::Kind::OtherFormat:
            if (extension == "ppt")
                return fail(Failure::olderPowerPoint(path).error());
            return fail(Failure::unsupported(extension, readableKinds()).error());
        default: return fail(Failure::unreadableBecause(text.error(), path).error());
        }
    }
    PagedText paged(pages, budget);
    replay(text->text, text->notes, paged);
    keepDecoded(standardized, identity, std::move(*text), Method::kText);
    return paged.finish(Method::kText);
}

// A listed text type that cannot be decoded is a broken file; anything else was only tried as text.
nearkit::Result<Result> plainText(
    const std::string& path, const std::string& standardized, const std::string& extension, const std::optional<std::string>& pages, Budget budget)
{
    std::optional<FileIdentity> identity = fileIdentity(standardized);
    if (auto kept = keptDecoded(standardized, identity))
        return pagesOf(*kept, pages, budget);
    PagedText text(pages, budget);
    KeepingSink keeping(text, identity);
    auto encoding = decodeTextFile(standardized, keeping);
    if (!encoding) {
        if (!extension.empty() && routeOf(extension) == Route::Text)
            return fail(Failure::unreadable(path).error());
        return fail(Failure::unsupported(extension, readableKinds()).error());
    }
    std::string method = *encoding == "utf-8" ? std::string(Method::kText) : Method::textIn(*encoding);
    if (auto copy = keeping.take())
        keepDecoded(standardized, identity, NotedText { std::move(*copy), {} }, method);
    return text.finish(std::move(method));
}

}

// The routing steps in their order: each either answers or passes the file on to the next.
nearkit::Result<Result> extract(
    const std::string& path, const std::optional<std::string>& pages, Ocr ocr, Budget budget, std::stop_token stop, Threads threads)
{
    std::string standardized = standardizedPath(path);
    FileKind kind = fileKind(standardized);
    if (kind == FileKind::Missing)
        return fail(Failure::notFound(path).error());
    if (CredentialFiles::isRefused(standardized))
        return fail(Failure::credentials(path).error());

    std::string extension = lowercasedExtension(standardized);
    Route route = routeOf(extension);
    if (kind == FileKind::Folder && route != Route::Document)
        return fail(Failure::folder(path).error());

    if (route == Route::Pdf) {
        // Anything but a regular file (a folder, a FIFO) is refused here without being read.
        auto document = PdfDocumentCache::shared().open(standardized);
        if (!document)
            return fail(Failure::unreadable(path).error());
        if ((*document)->isLocked())
            return fail(Failure::locked(path).error());
        auto kept = keptPagesOf(standardized, (*document)->fileIdentity());
        return extractPDF(**document, document->copies(), pages, ocr, budget, std::move(stop), OcrPool::shared(), textLayerThreads(threads),
            kept ? &*kept : nullptr);
    }

    if (kind == FileKind::File && !isRegularFile(standardized))
        return fail(Failure::unreadable(path).error());
    if (route == Route::Image)
        return recognizedImage(path, standardized, extension, ocr, std::move(stop));
    if (route == Route::Document || route == Route::RichText)
        return document(path, standardized, extension, pages, budget);
    if (extension.empty() || route == Route::Text || looksLikeText(standardized))
        return plainText(path, standardized, extension, pages, budget);
    return fail(Failure::unsupported(extension, readableKinds()).error());
}

}
