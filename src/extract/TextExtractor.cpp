#include "extract/TextExtractor.h"

#include "base/Paths.h"
#include "extract/OcrPool.h"
#include "wrap/mupdf/PdfDocument.h"

#include <algorithm>
#include <array>

namespace nearkit::TextExtractor {

namespace {

// Document packages are folders that are read as one document.
constexpr std::array kDocumentExtensions { "docx", "doc", "odt", "rtfd" };

bool isDocumentExtension(const std::string& extension)
{
    return std::find(kDocumentExtensions.begin(), kDocumentExtensions.end(), extension) != kDocumentExtensions.end();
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

    return fail(Failure::unsupported(extension).error());
}

}
