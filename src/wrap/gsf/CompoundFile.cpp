#include "wrap/gsf/CompoundFile.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <mutex>

namespace nearkit::gsf {

namespace {

struct ObjectUnref {
    void operator()(void* object) const { g_object_unref(object); }
};
template<typename T>
using Owned = std::unique_ptr<T, ObjectUnref>;

void dropLogMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) { }
void dropPrintedText(const gchar*) { }

void initialiseOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The library complains about damaged files through GLib's log and print functions, and
        // g_print writes to standard output, which carries the server's protocol. A damaged file
        // is answered as unreadable already, so its complaints are dropped.
        g_log_set_default_handler(dropLogMessage, nullptr);
        g_set_print_handler(dropPrintedText);
        g_set_printerr_handler(dropPrintedText);
        gsf_init();
    });
}

Error takeError(GError* error, std::string_view what)
{
    Error result { std::string(what) + (error && error->message ? std::string(": ") + error->message : std::string()) };
    if (error)
        g_error_free(error);
    return result;
}

// The stream or storage at a path of names separated by slashes; none when any step is missing
// or a stream stands where a storage should.
Owned<GsfInput> childAt(GsfInfile* root, std::string_view path)
{
    Owned<GsfInput> current;
    GsfInfile* parent = root;
    while (true) {
        size_t slash = path.find('/');
        std::string name(path.substr(0, slash));
        Owned<GsfInput> child(gsf_infile_child_by_name(parent, name.c_str()));
        if (!child || slash == std::string_view::npos)
            return child;
        if (!GSF_IS_INFILE(child.get()))
            return nullptr;
        current = std::move(child);
        parent = GSF_INFILE(current.get());
        path.remove_prefix(slash + 1);
    }
}

}

struct CompoundFile::State {
    std::string bytes;   // the input reads from here without a copy
    Owned<GsfInput> input;
    Owned<GsfInfile> file;
};

CompoundFile::CompoundFile(std::unique_ptr<State> state) : m_state(std::move(state)) { }
CompoundFile::~CompoundFile() = default;
CompoundFile::CompoundFile(CompoundFile&&) noexcept = default;
CompoundFile& CompoundFile::operator=(CompoundFile&&) noexcept = default;

Result<CompoundFile> CompoundFile::open(std::string bytes)
{
    initialiseOnce();
    auto state = std::make_unique<State>();
    state->bytes = std::move(bytes);
    state->input.reset(
        gsf_input_memory_new(reinterpret_cast<const guint8*>(state->bytes.data()), static_cast<gsf_off_t>(state->bytes.size()), FALSE));
    if (!state->input)
        return fail(Error { "OLE2: cannot read" });
    GError* error = nullptr;
    state->file.reset(gsf_infile_msole_new(state->input.get(), &error));
    if (!state->file)
        return fail(takeError(error, "OLE2"));
    return CompoundFile(std::move(state));
}

bool CompoundFile::hasStream(std::string_view path) const
{
    return childAt(m_state->file.get(), path) != nullptr;
}

Result<std::string> CompoundFile::stream(std::string_view path, size_t maxBytes) const
{
    std::string member(path);
    Owned<GsfInput> child = childAt(m_state->file.get(), path);
    if (!child)
        return fail(Error { member + ": no such stream" });
    gsf_off_t size = gsf_input_size(child.get());
    if (size < 0 || static_cast<uint64_t>(size) > maxBytes)
        return fail(Error::tooLarge(member + ": larger than the cap"));
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        size_t n = std::min<size_t>(bytes.size() - done, 1 << 20);
        if (!gsf_input_read(child.get(), n, reinterpret_cast<guint8*>(bytes.data() + done)))
            return fail(Error { member + ": truncated" });
        done += n;
    }
    return bytes;
}

Status<> writeCompoundFile(const std::string& path, const std::map<std::string, std::string>& streams)
{
    initialiseOnce();
    GError* error = nullptr;
    Owned<GsfOutput> sink(gsf_output_stdio_new(path.c_str(), &error));
    if (!sink)
        return fail(takeError(error, path));
    Owned<GsfOutfile> file(gsf_outfile_msole_new(sink.get()));
    if (!file)
        return fail(Error { path + ": cannot write OLE2" });
    // Storages stay open until the whole file is written, each made once for all its streams.
    std::map<std::string, Owned<GsfOutfile>> storages;
    auto storageFor = [&](const std::string& streamPath) -> GsfOutfile* {
        GsfOutfile* parent = file.get();
        for (size_t slash = streamPath.find('/'); slash != std::string::npos; slash = streamPath.find('/', slash + 1)) {
            std::string folder = streamPath.substr(0, slash);
            auto found = storages.find(folder);
            if (found == storages.end()) {
                std::string name = folder.substr(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/') + 1);
                auto* storage = GSF_OUTFILE(gsf_outfile_new_child(parent, name.c_str(), TRUE));
                if (!storage)
                    return nullptr;
                found = storages.emplace(folder, Owned<GsfOutfile>(storage)).first;
            }
            parent = found->second.get();
        }
        return parent;
    };
    for (const auto& [name, bytes] : streams) {
        GsfOutfile* parent = storageFor(name);
        std::string leaf = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
        Owned<GsfOutput> child(parent ? gsf_outfile_new_child(parent, leaf.c_str(), FALSE) : nullptr);
        if (!child || !gsf_output_write(child.get(), bytes.size(), reinterpret_cast<const guint8*>(bytes.data())) || !gsf_output_close(child.get()))
            return fail(Error { path + ": cannot write " + name });
    }
    // Inner storages close before the ones that hold them: the longest paths first.
    for (auto storage = storages.rbegin(); storage != storages.rend(); ++storage) {
        if (!gsf_output_close(GSF_OUTPUT(storage->second.get())))
            return fail(Error { path + ": cannot write " + storage->first });
    }
    // Closing the compound file writes its directory and closes the file under it.
    if (!gsf_output_close(GSF_OUTPUT(file.get())))
        return fail(Error { path + ": cannot finish OLE2" });
    return Ok {};
}

}
