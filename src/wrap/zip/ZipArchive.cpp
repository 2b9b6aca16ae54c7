#include "wrap/zip/ZipArchive.h"

#include <zip.h>

namespace nearkit::zip {

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Error zipError(int code, std::string_view what)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    Error result { std::string(what) + ": " + zip_error_strerror(&error) };
    zip_error_fini(&error);
    return result;
}

}

struct ZipArchive::State {
    std::string bytes;   // the archive reads from here; it must outlive the handle
    std::unique_ptr<zip_t, ArchiveCloser> archive;
};

ZipArchive::ZipArchive(std::unique_ptr<State> state) : m_state(std::move(state)) { }
ZipArchive::~ZipArchive() = default;
ZipArchive::ZipArchive(ZipArchive&&) noexcept = default;
ZipArchive& ZipArchive::operator=(ZipArchive&&) noexcept = default;

Result<ZipArchive> ZipArchive::open(std::string bytes)
{
    auto state = std::make_unique<State>();
    state->bytes = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(state->bytes.data(), state->bytes.size(), 0, &error);
    if (!source) {
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return fail(zipError(code, "zip"));
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive) {
        zip_source_free(source);
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return fail(zipError(code, "zip"));
    }
    zip_error_fini(&error);
    state->archive.reset(archive);
    return ZipArchive(std::move(state));
}

bool ZipArchive::contains(std::string_view name) const
{
    return zip_name_locate(m_state->archive.get(), std::string(name).c_str(), 0) >= 0;
}

Result<std::string> ZipArchive::read(std::string_view name, size_t maxBytes) const
{
    std::string member(name);
    zip_t* archive = m_state->archive.get();
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive, member.c_str(), 0, &info) != 0)
        return fail(Error { member + ": not in the archive" });
    if ((info.valid & ZIP_STAT_ENCRYPTION_METHOD) && info.encryption_method != ZIP_EM_NONE)
        return fail(Error { member + ": encrypted" });
    if ((info.valid & ZIP_STAT_SIZE) && info.size > maxBytes)
        return fail(Error::tooLarge(member + ": larger than the cap"));

    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen(archive, member.c_str(), 0));
    if (!file)
        return fail(zipError(zip_error_code_zip(zip_get_error(archive)), member));
    // The directory's size is only a claim: read in chunks and stop at the cap ourselves.
    std::string bytes;
    if (info.valid & ZIP_STAT_SIZE)
        bytes.reserve(static_cast<size_t>(info.size));
    char chunk[65536];
    while (true) {
        zip_int64_t n = zip_fread(file.get(), chunk, sizeof chunk);
        if (n < 0)
            return fail(zipError(zip_error_code_zip(zip_file_get_error(file.get())), member));
        if (n == 0)
            break;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes)
            return fail(Error::tooLarge(member + ": larger than the cap"));
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

Status<> writeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& members)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive)
        return fail(zipError(code, path));
    std::unique_ptr<zip_t, ArchiveCloser> owner(archive);
    for (const auto& [name, bytes] : members) {
        // The source borrows the bytes, which outlive zip_close below.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source)
            return fail(zipError(zip_error_code_zip(zip_get_error(archive)), name));
        zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return fail(zipError(zip_error_code_zip(zip_get_error(archive)), name));
        }
        if (name == "mimetype")
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    if (zip_close(archive) != 0)
        return fail(zipError(zip_error_code_zip(zip_get_error(archive)), path));
    (void)owner.release();   // zip_close freed the archive
    return Ok {};
}

}
