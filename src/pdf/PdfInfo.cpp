#include "pdf/PdfInfo.h"

#include "base/CredentialFiles.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "pdf/PdfDate.h"
#include "pdf/PdfDocumentCache.h"
#include "pdf/PdfPageText.h"
#include "pdf/TextLayer.h"
#include "text/ExtractionValues.h"
#include "wrap/icu/Graphemes.h"
#include "wrap/mupdf/PdfDocument.h"

#include <algorithm>

namespace nearkit::TextExtractor {

namespace {

constexpr size_t kMaxOutlineEntries = 60;
constexpr int kOutlineLevels = 2;
// Bookmarks visited at most: items without a label make no entry, so the walk may look at more
// than it lists, but never at an unbounded number.
constexpr size_t kMaxOutlineItemsVisited = 4096;
constexpr int kSurveyedPages = 10;

Json outlineEntries(const std::vector<mupdf::OutlineItem>& items)
{
    Json entries = Json::array();
    auto add = [&](const mupdf::OutlineItem& item, const char* indent) {
        if (entries.size() >= kMaxOutlineEntries || item.title.empty())
            return;
        std::string entry = indent + item.title;
        // A destination that names no page of this document shows the label alone.
        if (item.pageIndex)
            entry += " (p. " + std::to_string(*item.pageIndex + 1) + ")";
        entries.push_back(std::move(entry));
    };
    for (const auto& chapter : items) {
        add(chapter, "");
        for (const auto& section : chapter.children)
            add(section, "  ");
    }
    return entries;
}

bool lacksTextLayer(const mupdf::PdfDocument& document, int index)
{
    auto page = document.page(index);
    if (!page)
        return true;
    std::string layer = pageText(*page);
    return !isUsableTextLayer(layer, icu::graphemeCount(layer));
}

}

nearkit::Result<Json> pdfInfo(const std::string& path, const std::string& readableKinds)
{
    std::string standardized = standardizedPath(path);
    if (fileKind(standardized) == FileKind::Missing)
        return fail(Failure::notFound(path).error());
    if (CredentialFiles::isRefused(standardized))
        return fail(Failure::credentials(path).error());
    if (std::string extension = lowercasedExtension(standardized); extension != "pdf")
        return fail(Failure::unsupported(extension, readableKinds).error());
    auto lease = PdfDocumentCache::shared().open(standardized);
    if (!lease)
        return fail(Failure::unreadable(path).error());
    mupdf::PdfDocument* document = &**lease;

    Json info = Json::object();
    info["path"] = standardized;
    info["pages"] = document->pageCount();
    if (document->isLocked()) {
        info["password_protected"] = true;
        info["note"] = Failure::locked(path).description();
        return info;
    }

    for (auto [attribute, key] : { std::pair { "Title", "title" }, { "Author", "author" }, { "Subject", "subject" } }) {
        if (auto value = document->metadata(attribute); value && !value->empty())
            info[key] = *value;
    }
    if (auto raw = document->metadata("CreationDate")) {
        if (auto created = parsePdfDate(*raw))
            info["created"] = iso8601(*created);
    }

    Json outline = outlineEntries(document->outline(kOutlineLevels, kMaxOutlineItemsVisited));
    if (!outline.empty())
        info["outline"] = std::move(outline);

    int surveyed = std::min(document->pageCount(), kSurveyedPages);
    int lacking = 0;
    for (int index = 0; index < surveyed; ++index)
        lacking += lacksTextLayer(*document, index);
    info["first_pages_without_text_layer"] = std::to_string(lacking) + " of " + std::to_string(surveyed);

    if (auto bytes = fileSize(standardized))
        info["bytes"] = *bytes;
    return info;
}

}
