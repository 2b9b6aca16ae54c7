#include "wrap/heif/HeifDecoder.h"

#include <libheif/heif.h>
#include <memory>

namespace nearkit::heif {

namespace {

struct ContextFree {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleRelease {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageRelease {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

Error heifError(const heif_error& error)
{
    return Error { std::string("heif: ") + (error.message ? error.message : "error") };
}

bool fits(int width, int height, uint64_t maxPixels)
{
    return width > 0 && height > 0 && static_cast<uint64_t>(width) * static_cast<uint64_t>(height) <= maxPixels;
}

}

Result<GreyImage> decodeHeif(std::string_view bytes, uint64_t maxPixels)
{
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    if (!context)
        return fail(Error { "heif: out of memory" });
    heif_error error = heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr);
    if (error.code != heif_error_Ok)
        return fail(heifError(error));
    heif_image_handle* rawHandle = nullptr;
    error = heif_context_get_primary_image_handle(context.get(), &rawHandle);
    std::unique_ptr<heif_image_handle, HandleRelease> handle(rawHandle);
    if (error.code != heif_error_Ok)
        return fail(heifError(error));
    if (!fits(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()), maxPixels))
        return fail(Error { "heif: too many pixels" });

    // Asking for monochrome fails on colour files; the luma plane of 4:2:0 is the grey image.
    heif_image* rawImage = nullptr;
    error = heif_decode_image(handle.get(), &rawImage, heif_colorspace_YCbCr, heif_chroma_420, nullptr);
    std::unique_ptr<heif_image, ImageRelease> image(rawImage);
    if (error.code != heif_error_Ok)
        return fail(heifError(error));

    int width = heif_image_get_width(image.get(), heif_channel_Y);
    int height = heif_image_get_height(image.get(), heif_channel_Y);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_Y, &stride);
    if (!plane || !fits(width, height, maxPixels))
        return fail(Error { "heif: no luma plane" });
    int bits = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_Y);
    int bytesPerSample = bits > 8 ? 2 : 1;
    if (stride < width * bytesPerSample)
        return fail(Error { "heif: damaged luma plane" });

    GreyImage grey;
    grey.width = width;
    grey.height = height;
    grey.stride = width;
    grey.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = plane + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint8_t* out = grey.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            if (bytesPerSample == 1)
                out[x] = row[x];
            else   // high bit depth: little-endian samples, keep the top eight bits
                out[x] = static_cast<uint8_t>((row[2 * x] | (row[2 * x + 1] << 8)) >> (bits - 8));
        }
    }
    return grey;
}

}
