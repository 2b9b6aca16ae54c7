#include "wrap/mupdf/PdfDocument.h"

#include <cstdint>

// Opens the bytes as a PDF and reads what the tools read: lock state, metadata, outline, and
// the text layer and a small rendering of the first pages.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto document = nearkit::mupdf::PdfDocument::openBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document || document->isLocked())
        return 0;
    for (const char* key : { "Title", "Author", "Subject", "CreationDate" })
        (void)document->metadata(key);
    (void)document->outline(2, 100);
    for (int index = 0; index < std::min(document->pageCount(), 3); ++index) {
        auto page = document->page(index);
        if (!page)
            continue;
        (void)page->text();
        (void)page->textLines();
        (void)page->render(0.1);   // enough to run the drawing code, small enough to stay fast
    }
    return 0;
}
