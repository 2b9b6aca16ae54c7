#include "extract/TextExtractor.h"

#include "base/Paths.h"
#include "extract/DocumentReader.h"
#include "base/FileContents.h"
#include "extract/OcrPool.h"
#include "extract/PagedText.h"
#include "extract/TextDecoding.h"
#include "wrap/mupdf/PdfDocument.h"

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace nearkit::TextExtractor {

namespace {

// Document packages are folders that are read as one document.
constexpr std::array kDocumentExtensions { "docx", "doc", "odt", "rtfd" };

constexpr std::array kImageExtensions { "png", "jpg", "jpeg", "heic", "heif", "tif", "tiff", "gif", "bmp", "webp" };
constexpr std::array kTextExtensions { "txt", "md", "markdown", "csv", "tsv", "json", "xml", "html", "htm", "log", "rtf",
    "yaml", "yml", "toml", "ini", "srt", "vtt", "tex" };

template<size_t N>
bool isIn(const std::array<const char*, N>& set, const std::string& extension)
{
    return std::find_if(set.begin(), set.end(), [&](const char* member) { return extension == member; }) != set.end();
}

bool isDocumentExtension(const std::string& extension) { return isIn(kDocumentExtensions, extension); }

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

nearkit::Result<Result> recognizedImage(const std::string& path, const std::string& standardized, const std::string& extension)
{
    auto image = decodeImageFile(standardized, extension);
    if (!image)
        return fail(Failure::unreadable(path).error());
    // The recognizer's own error is passed on as it is.
    return OcrPool::shared().submit(std::move(*image))->take().map([](std::string text) {
        return wholeText(std::move(text), Method::kOcr);
    });
}

nearkit::Result<Result> document(const std::string& path, const std::string& standardized, const std::string& extension,
    const std::optional<std::string>& pages, Budget budget)
{
    PagedText text(pages, budget);
    if (!readDocument(standardized, extension, text))
        return fail(Failure::unreadable(path).error());
    return text.finish(Method::kText);
}

// A listed text type that cannot be decoded is a broken file; anything else was only tried as text.
nearkit::Result<Result> plainText(const std::string& path, const std::string& standardized, const std::string& extension,
    const std::optional<std::string>& pages, Budget budget)
{
    PagedText text(pages, budget);
    auto encoding = decodeTextFile(standardized, text);
    if (!encoding) {
        if (!extension.empty() && isIn(kTextExtensions, extension))
            return fail(Failure::unreadable(path).error());
        return fail(Failure::unsupported(extension).error());
    }
    return text.finish(*encoding == "utf-8" ? std::string(Method::kText) : Method::textIn(*encoding));
}

}

std::string lowercasedExtension(std::string_view path)
{
    std::string extension = pathExtension(path);
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    return extension;
}

// The routing steps in their order: each either answers or passes the file on to the next.
nearkit::Result<Result> extract(const std::string& path, const std::optional<std::string>& pages, Ocr ocr, Budget budget,
    std::stop_token stop)
{
    std::string standardized = standardizedPath(path);
    FileKind kind = fileKind(standardized);
    if (kind == FileKind::Missing)
        return fail(Failure::notFound(path).error());

    std::string extension = lowercasedExtension(standardized);
    if (kind == FileKind::Folder && !isDocumentExtension(extension))
        return fail(Failure::folder(path).error());

    if (extension == "pdf") {
        // Anything but a regular file (a folder, a FIFO) is refused here without being read.
        auto document = mupdf::PdfDocument::open(standardized);
        if (!document)
            return fail(Failure::unreadable(path).error());
        if (document->isLocked())
            return fail(Failure::locked(path).error());
        return extractPDF(*document, pages, ocr, budget, std::move(stop), OcrPool::shared());
    }

    if (kind == FileKind::File && !isRegularFile(standardized))
        return fail(Failure::unreadable(path).error());
    if (isIn(kImageExtensions, extension))
        return recognizedImage(path, standardized, extension);
    if (extension == "rtf" || isDocumentExtension(extension))
        return document(path, standardized, extension, pages, budget);
    if (extension.empty() || isIn(kTextExtensions, extension) || looksLikeText(standardized))
        return plainText(path, standardized, extension, pages, budget);
    return fail(Failure::unsupported(extension).error());
}

}
