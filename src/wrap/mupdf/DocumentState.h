#pragma once

// What the document and page halves of the MuPDF wrapper share; included by nothing outside it.

#include "base/Result.h"
#include "base/Text.h"
#include "wrap/mupdf/PdfDocument.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace nearkit::mupdf {

struct PdfPage::State {
    // Counts what the context allocates, through the allocator it is given (see newContext).
    std::atomic<size_t> allocatedBytes = 0;
    fz_context* context = nullptr;
    pdf_document* document = nullptr;
    FILE* file = nullptr;                       // owned; MuPDF reads it without closing it
    std::shared_ptr<const std::string> bytes;   // the source of a document opened from memory, shared by its copies
    size_t storeBytes = 0;                      // what the context keeps for reuse
    // A copy's page count, known from the document it copies: the same bytes, settled once.
    std::optional<int> knownPageCount;

    fz_document* base() const { return reinterpret_cast<fz_document*>(document); }

    ~State()
    {
        if (context) {
            pdf_drop_document(context, document);
            fz_drop_context(context);
        }
        if (file)
            std::fclose(file);
    }
};

// Runs `body` under fz_try and turns a MuPDF error into ours. The body must hold only C calls
// and trivially destructible locals: a MuPDF error leaves it by longjmp, which runs no destructors.
template<typename Body>
Status<> attempt(fz_context* context, Body&& body)
{
    const char* volatile message = nullptr;   // volatile: it lives across setjmp
    fz_try(context)
    {
        body();
    }
    fz_catch(context)
    {
        message = fz_caught_message(context);
    }
    if (message)
        return fail(Error { repairedUtf8(message) });
    return Ok {};
}

}
