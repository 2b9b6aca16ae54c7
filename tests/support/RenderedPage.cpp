#include "support/RenderedPage.h"

#include "base/Paths.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <sstream>
#include <stdexcept>

namespace nearkit::test {

namespace {

void runMutool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "/usr/bin/mutool");
    ChildProcess mutool(arguments);
    mutool.closeInput();
    if (mutool.wait(60s) != 0)
        throw std::runtime_error("mutool " + arguments[1] + " failed: " + mutool.standardError());
}

}

GreyImage renderedPage(const std::string& fixture, int degrees, PageSize size)
{
    TempFolder folder;
    std::string pgm = folder.file("page.pgm");
    renderImageFile(fixture, pgm, degrees, size);
    return readPgm(pgm);
}

void renderImageFile(const std::string& fixture, const std::string& image, int degrees, PageSize size)
{
    TempFolder folder;
    std::string pdf = folder.file("page.pdf");
    std::vector<std::string> make { pathExtension(fixture) == "html" ? "convert" : "create", "-o", pdf };
    if (size.width > 0)
        make.insert(make.end(), { "-W", std::to_string(size.width), "-H", std::to_string(size.height) });
    make.push_back(fixture);
    runMutool(make);
    runMutool({ "draw", "-q", "-r", "144", "-R", std::to_string(degrees), "-c", pathExtension(image) == "pgm" ? "gray" : "rgb", "-o",
        image, pdf, "1" });
}

GreyImage readPgm(const std::string& path)
{
    std::istringstream in(readFile(path));
    std::string magic;
    int maximum = 0;
    GreyImage image;
    in >> magic >> image.width >> image.height >> maximum;
    in.get();   // the one white-space byte before the samples
    if (!in || magic != "P5" || maximum != 255 || image.width <= 0 || image.height <= 0)
        throw std::runtime_error("not an 8-bit binary PGM: " + path);
    image.stride = image.width;
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    in.read(reinterpret_cast<char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
    if (in.gcount() != static_cast<std::streamsize>(image.pixels.size()))
        throw std::runtime_error("truncated PGM: " + path);
    return image;
}

}
