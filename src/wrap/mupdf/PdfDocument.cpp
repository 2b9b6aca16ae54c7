#include "wrap/mupdf/PdfDocument.h"

#include "wrap/mupdf/DocumentState.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace nearkit::mupdf {

namespace {

void ignoreMessage(void*, const char*) { }

// MuPDF keeps decoded fonts and images for reuse up to this size. Its default of 256 MB would let
// a long scanned document grow every call by that much; fonts, the part worth keeping, fit well within.
constexpr size_t kStoreBytes = 64u << 20;
// A copy keeps a quarter of that, so that a document read on four threads holds at most 112 MB
// of reusable things; fonts of text pages still fit.
constexpr size_t kCopyStoreBytes = kStoreBytes / 4;

// The system allocator, counting the usable size of every block into the document's total.
void* countedMalloc(void* user, size_t size)
{
    void* block = std::malloc(size);
    if (block)
        static_cast<PdfPage::State*>(user)->allocatedBytes.fetch_add(malloc_usable_size(block), std::memory_order_relaxed);
    return block;
}

void countedFree(void* user, void* block)
{
    if (!block)
        return;
    static_cast<PdfPage::State*>(user)->allocatedBytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
    std::free(block);
}

void* countedRealloc(void* user, void* old, size_t size)
{
    auto& total = static_cast<PdfPage::State*>(user)->allocatedBytes;
    size_t before = old ? malloc_usable_size(old) : 0;
    void* block = std::realloc(old, size);
    if (block)
        total.fetch_add(malloc_usable_size(block) - before, std::memory_order_relaxed);   // wraps when it shrank
    else if (size == 0)
        total.fetch_sub(before, std::memory_order_relaxed);   // realloc to nothing freed the block
    return block;
}

fz_context* newContext(PdfPage::State& state)
{
    fz_alloc_context allocator { &state, countedMalloc, countedRealloc, countedFree };
    fz_context* context = fz_new_context(&allocator, nullptr, state.storeBytes);
    if (context) {
        fz_set_warning_callback(context, ignoreMessage, nullptr);
        fz_set_error_callback(context, ignoreMessage, nullptr);
    }
    return context;
}

bool pageLoads(fz_context* context, fz_document* document, int index)
{
    fz_page* page = nullptr;
    bool loaded = attempt(context, [&] { page = fz_load_page(context, document, index); }).hasValue();
    fz_drop_page(context, page);
    return loaded;
}

// MuPDF takes the page count from the page tree's /Count, which a broken or hostile file can set
// to two billion over a single page. When the last claimed page does not load, the count becomes
// the number of pages that do (found by bisection), so that no reader sizes anything by a lie.
int existingPageCount(fz_context* context, fz_document* document, int claimed)
{
    if (claimed <= 0 || pageLoads(context, document, claimed - 1))
        return std::max(claimed, 0);
    int low = 0, high = claimed - 1;   // the first page that fails to load lies in [low, high]
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (pageLoads(context, document, middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Opens the stream as a PDF, then settles the lock state and the page count, so that every
// later question about the document is cheap and cannot fail.
Status<> openFrom(PdfPage::State& state, fz_stream* stream, bool& locked, int& pageCount)
{
    fz_context* context = state.context;
    int needsPassword = 0, authenticated = 0, count = 0;
    auto opened = attempt(context, [&] {
        state.document = pdf_open_document_with_stream(context, stream);
        needsPassword = fz_needs_password(context, state.base());
        if (needsPassword)
            authenticated = fz_authenticate_password(context, state.base(), "");
        count = fz_count_pages(context, state.base());
    });
    fz_drop_stream(context, stream);
    if (!opened)
        return opened;
    locked = needsPassword && !authenticated;
    if (locked)
        pageCount = std::max(count, 0);
    else
        pageCount = state.knownPageCount ? *state.knownPageCount : existingPageCount(context, state.base(), count);
    return Ok {};
}

}

Result<PdfDocument> PdfDocument::open(const std::string& path)
{
    return openFile(path, kStoreBytes, std::nullopt);
}

Result<PdfDocument> PdfDocument::openFile(const std::string& path, size_t storeBytes, std::optional<int> knownPageCount)
{
    // O_NONBLOCK: opening a FIFO for reading must not wait for a writer.
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return fail(Error::fromErrno(errno));
    struct stat info;
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return fail(Error { "Not a regular file." });
    }
    FILE* file = fdopen(descriptor, "rb");
    if (!file) {
        ::close(descriptor);
        return fail(Error::fromErrno(errno));
    }
    auto state = std::make_unique<State>();
    state->file = file;
    state->storeBytes = storeBytes;
    state->knownPageCount = knownPageCount;
    auto document = fromSource(std::move(state));
    if (document) {
        document->m_path = path;
        document->m_identity = FileIdentity::of(info);
    }
    return document;
}

Result<PdfDocument> PdfDocument::openBytes(std::string_view bytes)
{
    auto state = std::make_unique<State>();
    state->bytes = std::make_shared<const std::string>(bytes);
    state->storeBytes = kStoreBytes;
    return fromSource(std::move(state));
}

Result<PdfDocument> PdfDocument::copy() const
{
    if (!m_identity) {
        auto state = std::make_unique<State>();
        state->bytes = m_state->bytes;
        state->storeBytes = kCopyStoreBytes;
        state->knownPageCount = m_pageCount;
        return fromSource(std::move(state));
    }
    auto document = TRY(openFile(m_path, kCopyStoreBytes, m_pageCount));
    if (document.m_identity != m_identity)
        return fail(Error { "The file has changed since it was opened." });
    return document;
}

Result<PdfDocument> PdfDocument::fromSource(std::unique_ptr<State> state)
{
    state->context = newContext(*state);
    if (!state->context)
        return fail(Error { "Out of memory." });
    fz_context* context = state->context;
    State& source = *state;
    fz_stream* stream = nullptr;
    TRY(attempt(context, [&] {
        stream = source.file ? fz_open_file_ptr_no_close(context, source.file)
                             : fz_open_memory(context, reinterpret_cast<const unsigned char*>(source.bytes->data()), source.bytes->size());
    }));

    PdfDocument document(std::move(state));
    TRY(openFrom(*document.m_state, stream, document.m_locked, document.m_pageCount));
    return document;
}

PdfDocument::PdfDocument(std::unique_ptr<State> state) : m_state(std::move(state)) { }
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

size_t PdfDocument::memoryBytes() const
{
    return m_state->allocatedBytes.load(std::memory_order_relaxed);
}

void PdfDocument::releaseReusableResources()
{
    fz_empty_store(m_state->context);
}

Result<PdfPage> PdfDocument::page(int index) const
{
    if (m_locked || index < 0 || index >= m_pageCount)
        return fail(Error { "No such page." });
    fz_context* context = m_state->context;
    fz_page* page = nullptr;
    TRY(attempt(context, [&] { page = fz_load_page(context, m_state->base(), index); }));
    return PdfPage(*m_state, page);
}

std::optional<std::string> PdfDocument::metadata(const char* infoKey) const
{
    if (m_locked)
        return std::nullopt;
    fz_context* context = m_state->context;
    std::string key = std::string("info:") + infoKey;
    int needed = -1;
    if (!attempt(context, [&] { needed = fz_lookup_metadata(context, m_state->base(), key.c_str(), nullptr, 0); }) || needed <= 0)
        return std::nullopt;
    std::string value(static_cast<size_t>(needed), '\0');
    if (!attempt(context, [&] { fz_lookup_metadata(context, m_state->base(), key.c_str(), value.data(), needed); }))
        return std::nullopt;
    value.resize(std::strlen(value.c_str()));
    return repairedUtf8(value);
}

namespace {

struct OutlineWalk {
    fz_context* context;
    fz_document* document;
    size_t maxItems;
    size_t taken = 0;
    std::unordered_set<const fz_outline*> seen;

    std::vector<OutlineItem> items(const fz_outline* first, int depth)
    {
        std::vector<OutlineItem> result;
        for (const fz_outline* node = first; node && taken < maxItems; node = node->next) {
            if (!seen.insert(node).second)
                break;   // a list that points back into itself
            ++taken;
            OutlineItem item;
            item.title = node->title ? repairedUtf8(node->title) : std::string();
            int number = -1;
            if (node->uri && node->page.page >= 0) {
                fz_location location = node->page;
                if (!attempt(context, [&] { number = fz_page_number_from_location(context, document, location); }))
                    number = -1;
            }
            if (number >= 0)
                item.pageIndex = number;
            if (depth > 1)
                item.children = items(node->down, depth - 1);
            result.push_back(std::move(item));
        }
        return result;
    }
};

}

std::vector<OutlineItem> PdfDocument::outline(int depth, size_t maxItems) const
{
    if (m_locked || depth < 1)
        return {};
    fz_context* context = m_state->context;
    fz_outline* root = nullptr;
    if (!attempt(context, [&] { root = fz_load_outline(context, m_state->base()); }))
        return {};
    OutlineWalk walk { context, m_state->base(), maxItems, 0, {} };
    auto items = walk.items(root, depth);
    fz_drop_outline(context, root);
    return items;
}

}
