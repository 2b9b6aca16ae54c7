#include "ocr/PageImage.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nearkit::TextExtractor {

namespace {

// Tiles per shorter side of the image, and the smallest tile: text lines are a few tens of
// pixels high at the resolutions we read, and a tile should hold a good part of one.
constexpr int kTilesAcross = 30;
constexpr int kSmallestTile = 24;
// The fewest text lines (gaps between ink, roughly) a band is cut for.
constexpr size_t kLinesPerBand = 3;
// Grey levels are counted in bins of this width to find a ground.
constexpr int kBinWidth = 8;
constexpr int kBins = 256 / kBinWidth;
// Pixels this many grey levels from a region's ground count as its text.
constexpr int kTextContrast = 32;

const uint8_t* row(const GreyImage& image, int y)
{
    return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
}

uint8_t* row(GreyImage& image, int y)
{
    return image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(image.stride);
}

// A grid of tiles over the image, each `size` pixels square (the last row and column smaller).
struct Tiles {
    int size = 0;
    int columns = 0;
    int rows = 0;

    explicit Tiles(const GreyImage& image)
        : size(std::max(kSmallestTile, std::min(image.width, image.height) / kTilesAcross))
        , columns((image.width + size - 1) / size)
        , rows((image.height + size - 1) / size)
    {
    }
    size_t count() const { return static_cast<size_t>(columns) * static_cast<size_t>(rows); }
    size_t at(int column, int tileRow) const { return static_cast<size_t>(tileRow) * static_cast<size_t>(columns) + static_cast<size_t>(column); }
};

// One step of erosion (keep a tile only if its whole 3 × 3 neighbourhood is set) or dilation
// (set a tile if any neighbour is). Neighbours outside the grid are ignored, so a dark ground
// that runs off the image's edge survives the erosion.
enum class Morphology { Erode, Dilate };
std::vector<uint8_t> morphed(const std::vector<uint8_t>& mask, const Tiles& tiles, Morphology operation)
{
    std::vector<uint8_t> out(mask.size());
    for (int r = 0; r < tiles.rows; ++r) {
        for (int c = 0; c < tiles.columns; ++c) {
            bool all = true, any = false;
            for (int dr = -1; dr <= 1; ++dr) {
                for (int dc = -1; dc <= 1; ++dc) {
                    int nr = r + dr, nc = c + dc;
                    if (nr < 0 || nc < 0 || nr >= tiles.rows || nc >= tiles.columns)
                        continue;
                    bool set = mask[tiles.at(nc, nr)] != 0;
                    all = all && set;
                    any = any || set;
                }
            }
            out[tiles.at(c, r)] = operation == Morphology::Erode ? all : any;
        }
    }
    return out;
}

// The lowest grey level of the fullest bin.
template<typename Count>
int commonestBin(const Count* bins)
{
    return static_cast<int>(std::max_element(bins, bins + kBins) - bins) * kBinWidth;
}

// Calls visit on every pixel of one tile.
template<typename Image, typename Visit>
void forEachPixel(Image& image, const Tiles& tiles, size_t tile, Visit&& visit)
{
    int top = static_cast<int>(tile / static_cast<size_t>(tiles.columns)) * tiles.size;
    int left = static_cast<int>(tile % static_cast<size_t>(tiles.columns)) * tiles.size;
    for (int y = top; y < std::min(top + tiles.size, image.height); ++y) {
        auto* pixels = row(image, y);
        for (int x = left; x < std::min(left + tiles.size, image.width); ++x)
            visit(pixels[x]);
    }
}

}

int inkThreshold(const GreyImage& image)
{
    std::array<int64_t, 256> histogram {};
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* pixels = row(image, y);
        for (int x = 0; x < image.width; ++x)
            ++histogram[pixels[x]];
    }
    int64_t total = 0;
    double sum = 0;
    for (int level = 0; level < 256; ++level) {
        total += histogram[static_cast<size_t>(level)];
        sum += static_cast<double>(level) * static_cast<double>(histogram[static_cast<size_t>(level)]);
    }
    // The level that maximises the variance between the two classes it makes.
    int best = 0;
    double bestVariance = -1;
    int64_t below = 0;
    double belowSum = 0;
    for (int level = 0; level < 255; ++level) {
        below += histogram[static_cast<size_t>(level)];
        belowSum += static_cast<double>(level) * static_cast<double>(histogram[static_cast<size_t>(level)]);
        int64_t above = total - below;
        if (below == 0 || above == 0)
            continue;
        double difference = belowSum / static_cast<double>(below) - (sum - belowSum) / static_cast<double>(above);
        double variance = static_cast<double>(below) * static_cast<double>(above) * difference * difference;
        if (variance > bestVariance) {
            bestVariance = variance;
            best = level;
        }
    }
    return best;
}

namespace {

// Tiles whose commonest grey (in bins of eight, so that noise and antialiasing do not scatter it)
// is ink lie on dark ground: text, even heavy text, rarely covers most of a tile.
std::vector<uint8_t> darkTiles(const GreyImage& image, const Tiles& tiles, int threshold)
{
    std::vector<int> levels(tiles.count() * kBins);
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* pixels = row(image, y);
        int* tileRow = levels.data() + static_cast<size_t>(y / tiles.size) * static_cast<size_t>(tiles.columns) * kBins;
        for (int x = 0; x < image.width; ++x)
            ++tileRow[static_cast<size_t>(x / tiles.size) * kBins + pixels[x] / kBinWidth];
    }
    std::vector<uint8_t> dark(tiles.count());
    for (size_t tile = 0; tile < tiles.count(); ++tile)
        dark[tile] = commonestBin(levels.data() + tile * kBins) <= threshold;
    return dark;
}

// The tiles of the dark region that holds `seed`, each marked in `region` with `id`.
std::vector<size_t> connectedRegion(const std::vector<uint8_t>& dark, const Tiles& tiles, size_t seed, int id, std::vector<int>& region)
{
    std::vector<size_t> members { seed }, pending { seed };
    region[seed] = id;
    while (!pending.empty()) {
        size_t tile = pending.back();
        pending.pop_back();
        int r = static_cast<int>(tile / static_cast<size_t>(tiles.columns));
        int c = static_cast<int>(tile % static_cast<size_t>(tiles.columns));
        const std::pair<int, int> steps[] = { { -1, 0 }, { 1, 0 }, { 0, -1 }, { 0, 1 } };
        for (auto [dr, dc] : steps) {
            int nr = r + dr, nc = c + dc;
            if (nr < 0 || nc < 0 || nr >= tiles.rows || nc >= tiles.columns)
                continue;
            size_t next = tiles.at(nc, nr);
            if (dark[next] && region[next] < 0) {
                region[next] = id;
                members.push_back(next);
                pending.push_back(next);
            }
        }
    }
    return members;
}

// The ground of a region when its text is lighter than that ground, else nothing: the ground is
// the region's commonest grey level, its text the pixels well away from it.
std::optional<int> groundUnderLightText(const GreyImage& image, const Tiles& tiles, const std::vector<size_t>& members)
{
    std::array<int64_t, 256> histogram {};
    for (size_t tile : members)
        forEachPixel(image, tiles, tile, [&](uint8_t pixel) { ++histogram[pixel]; });
    std::array<int64_t, kBins> bins {};
    for (int level = 0; level < 256; ++level)
        bins[static_cast<size_t>(level / kBinWidth)] += histogram[static_cast<size_t>(level)];
    int ground = commonestBin(bins.data()) + kBinWidth / 2;
    int64_t lighter = 0, darker = 0;
    for (int level = 0; level < 256; ++level) {
        if (level >= ground + kTextContrast)
            lighter += histogram[static_cast<size_t>(level)];
        else if (level <= ground - kTextContrast)
            darker += histogram[static_cast<size_t>(level)];
    }
    if (lighter > darker)
        return ground;
    return std::nullopt;
}

// The ground level of every tile to invert, -1 for tiles left as they are; empty when there are none.
std::vector<int> groundsToInvert(const GreyImage& image, const Tiles& tiles, const std::vector<uint8_t>& dark)
{
    std::vector<int> region(tiles.count(), -1);
    std::vector<int> ground(tiles.count(), -1);
    bool any = false;
    for (size_t seed = 0; seed < tiles.count(); ++seed) {
        if (!dark[seed] || region[seed] >= 0)
            continue;
        std::vector<size_t> members = connectedRegion(dark, tiles, seed, static_cast<int>(seed), region);
        if (auto level = groundUnderLightText(image, tiles, members)) {
            for (size_t tile : members)
                ground[tile] = *level;
            any = true;
        }
    }
    return any ? ground : std::vector<int> {};
}

// Tiles on a region's edge also hold some of the light page beside it, which inverting would
// turn into black bars. Light pixels there that reach, through light pixels, a tile left as it
// is belong to that page and stay: they are marked here, one byte per pixel.
std::vector<uint8_t> lightPageReaching(const GreyImage& image, const Tiles& tiles, const std::vector<int>& ground, int threshold)
{
    auto inverting = [&](int x, int y) { return ground[tiles.at(x / tiles.size, y / tiles.size)] >= 0; };
    std::vector<uint8_t> outside(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    std::vector<std::pair<int, int>> pending;
    auto reach = [&](int x, int y) {
        size_t index = static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x);
        if (outside[index] || !inverting(x, y) || row(image, y)[x] <= threshold)
            return;
        outside[index] = 1;
        pending.emplace_back(x, y);
    };
    auto reachNeighbours = [&](int x, int y) {
        if (x > 0)
            reach(x - 1, y);
        if (x + 1 < image.width)
            reach(x + 1, y);
        if (y > 0)
            reach(x, y - 1);
        if (y + 1 < image.height)
            reach(x, y + 1);
    };
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // A light pixel of a tile that stays: its neighbours in inverted tiles are seeds.
            if (!inverting(x, y) && row(image, y)[x] > threshold)
                reachNeighbours(x, y);
        }
    }
    while (!pending.empty()) {
        auto [x, y] = pending.back();
        pending.pop_back();
        reachNeighbours(x, y);
    }
    return outside;
}

// Inverted, a dark ground would turn mid grey, and the recognizer's own binarisation could then
// take it for ink beside a white part of the page: the ground is stretched to white.
GreyImage invertedTiles(const GreyImage& image, const Tiles& tiles, const std::vector<int>& ground, const std::vector<uint8_t>& kept)
{
    GreyImage inverted = image;
    for (int y = 0; y < image.height; ++y) {
        uint8_t* pixels = row(inverted, y);
        const uint8_t* keptRow = kept.data() + static_cast<size_t>(y) * static_cast<size_t>(image.width);
        for (int x = 0; x < image.width; ++x) {
            int level = ground[tiles.at(x / tiles.size, y / tiles.size)];
            if (level < 0 || keptRow[x])
                continue;
            int span = std::max(1, 255 - std::min(level + kBinWidth / 2, 254));   // all of the ground's bin becomes white
            pixels[x] = static_cast<uint8_t>(std::min(255, (255 - pixels[x]) * 255 / span));
        }
    }
    return inverted;
}

}

std::optional<GreyImage> withTextDarkOnLight(const GreyImage& image, int threshold)
{
    if (image.width <= 0 || image.height <= 0)
        return std::nullopt;
    Tiles tiles(image);
    std::vector<uint8_t> dark = darkTiles(image, tiles, threshold);
    if (std::find(dark.begin(), dark.end(), 1) == dark.end())
        return std::nullopt;   // the common page: dark text on light, nothing more to look at

    // Opening drops dark spots too small to be a ground (heavy strokes, a photo's shadow);
    // closing then fills the holes that light text of large size leaves in a dark ground.
    dark = morphed(morphed(dark, tiles, Morphology::Erode), tiles, Morphology::Dilate);
    dark = morphed(morphed(dark, tiles, Morphology::Dilate), tiles, Morphology::Erode);

    std::vector<int> ground = groundsToInvert(image, tiles, dark);
    if (ground.empty())
        return std::nullopt;
    return invertedTiles(image, tiles, ground, lightPageReaching(image, tiles, ground, threshold));
}

GreyImage turnedClockwise(const GreyImage& image, int quarterTurns)
{
    quarterTurns = ((quarterTurns % 4) + 4) % 4;
    if (quarterTurns == 0)
        return image;
    GreyImage turned;
    bool sideways = quarterTurns % 2 == 1;
    turned.width = sideways ? image.height : image.width;
    turned.height = sideways ? image.width : image.height;
    turned.stride = turned.width;
    turned.pixels.resize(static_cast<size_t>(turned.width) * static_cast<size_t>(turned.height));
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* pixels = row(image, y);
        for (int x = 0; x < image.width; ++x) {
            int tx = 0, ty = 0;
            switch (quarterTurns) {
            case 1:
                tx = image.height - 1 - y;
                ty = x;
                break;
            case 2:
                tx = image.width - 1 - x;
                ty = image.height - 1 - y;
                break;
            default:
                tx = y;
                ty = image.width - 1 - x;
                break;
            }
            row(turned, ty)[tx] = pixels[x];
        }
    }
    return turned;
}

std::vector<tesseract::RowBand> inkBands(const GreyImage& image, int threshold, int count)
{
    std::vector<tesseract::RowBand> bands;
    if (image.height <= 0)
        return bands;
    // A row with at most this much ink is blank: a speck of dust must not hide a gap.
    int blank = image.width / 1000;
    std::vector<int64_t> inkAbove(static_cast<size_t>(image.height) + 1);   // ink in rows before y
    std::vector<int> cuts;                                                  // middles of blank runs
    int runStart = -1;
    bool inkSeen = false;
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* pixels = row(image, y);
        int ink = 0;
        for (int x = 0; x < image.width; ++x)
            ink += pixels[x] <= threshold;
        inkAbove[static_cast<size_t>(y) + 1] = inkAbove[static_cast<size_t>(y)] + ink;
        if (ink <= blank) {
            if (runStart < 0)
                runStart = y;
        } else {
            // Only gaps of two rows or more between ink are cut: never at the image's edge.
            if (runStart >= 0 && inkSeen && y - runStart >= 2)
                cuts.push_back((runStart + y) / 2);
            runStart = -1;
            inkSeen = true;
        }
    }

    // A band of fewer lines is not worth an engine of its own: reading it costs little more
    // than setting it up.
    count = std::min<int>(count, static_cast<int>((cuts.size() + 1) / kLinesPerBand));
    // For each share of the ink, the gap whose ink above comes nearest to it.
    int64_t total = inkAbove.back();
    int previous = 0;
    for (int share = 1; share < count && total > 0 && !cuts.empty(); ++share) {
        int64_t target = total * share / count;
        int best = -1;
        for (int cut : cuts) {
            if (cut <= previous)
                continue;
            if (best < 0 || std::llabs(inkAbove[static_cast<size_t>(cut)] - target) < std::llabs(inkAbove[static_cast<size_t>(best)] - target))
                best = cut;
        }
        if (best < 0)
            break;
        bands.push_back({ previous, best });
        previous = best;
    }
    bands.push_back({ previous, image.height });
    return bands;
}

}
