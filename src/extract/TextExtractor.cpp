#include "extract/TextExtractor.h"

#include "base/CredentialFiles.h"
#include "base/FileContents.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "documents/DocumentReader.h"
#include "documents/HwpReader.h"
#include "extract/FileTypes.h"
#include "ocr/ImageFiles.h"
#include "ocr/OcrPool.h"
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

Route routeOf(const std::string& extension) { return fileTypeOf(extension).route; }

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

nearkit::Result<Result> recognizedImage(const std::string& path, const std::string& standardized, const std::string& extension,
    std::stop_token stop)
{
    auto image = decodeImageFile(standardized, extension);
    if (!image)
        return fail(Failure::unreadable(path).error());
    // An image alone has no other pages to keep the OCR threads busy: its bands share them.
    // The recognizer's own error is passed on as it is.
    return recognizeText(*image, std::move(stop), Spread::Bands).map([](std::string text) {
        return wholeText(std::move(text), Method::kOcr);
    });
}

nearkit::Result<Result> document(const std::string& path, const std::string& standardized, const std::string& extension,
    const std::optional<std::string>& pages, Budget budget)
{
    auto text = readDocument(standardized, extension, kMaxDocumentTextBytes);
    if (!text) {
        if (extension == "hwp" && text.error().kind == Error::Kind::Failure) {
            switch (text.error().code) {
            case kHwpPasswordProtected: return fail(Failure::lockedHwp(path).error());
            case kHwpDistribution: return fail(Failure::distributionHwp(path).error());
            case kHwpOlderVersion: return fail(Failure::unsupported(extension).error());
            default: break;
            }
        }
        return fail(Failure::unreadableBecause(text.error(), path).error());
    }
    PagedText paged(pages, budget);
    paged.append(*text);
    text->clear();
    return paged.finish(Method::kText);
}

// A listed text type that cannot be decoded is a broken file; anything else was only tried as text.
nearkit::Result<Result> plainText(const std::string& path, const std::string& standardized, const std::string& extension,
    const std::optional<std::string>& pages, Budget budget)
{
    PagedText text(pages, budget);
    auto encoding = decodeTextFile(standardized, text);
    if (!encoding) {
        if (!extension.empty() && routeOf(extension) == Route::Text)
            return fail(Failure::unreadable(path).error());
        return fail(Failure::unsupported(extension).error());
    }
    return text.finish(*encoding == "utf-8" ? std::string(Method::kText) : Method::textIn(*encoding));
}

}

// The routing steps in their order: each either answers or passes the file on to the next.
nearkit::Result<Result> extract(const std::string& path, const std::optional<std::string>& pages, Ocr ocr, Budget budget,
    std::stop_token stop, Threads threads)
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
        return extractPDF(**document, document->copies(), pages, ocr, budget, std::move(stop), OcrPool::shared(),
            threads == Threads::Several ? defaultTextLayerThreads() : 1);
    }

    if (kind == FileKind::File && !isRegularFile(standardized))
        return fail(Failure::unreadable(path).error());
    if (route == Route::Image)
        return recognizedImage(path, standardized, extension, std::move(stop));
    if (route == Route::Document || route == Route::RichText)
        return document(path, standardized, extension, pages, budget);
    if (extension.empty() || route == Route::Text || looksLikeText(standardized))
        return plainText(path, standardized, extension, pages, budget);
    return fail(Failure::unsupported(extension).error());
}

}
