#include "support/PdfBuilder.h"

#include "base/Text.h"

#include <cstdio>

namespace nearkit::test {

namespace {

std::u32string codePoints(const std::string& text)
{
    std::u32string out;
    for (size_t offset = 0; offset < text.size();)
        out += nextCodePoint(text, offset);
    return out;
}

// A ToUnicode map that maps each two-byte code to the same code point.
std::string identityToUnicode()
{
    std::string map = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap /CMapName /NearkitIdentity def "
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange 256 beginbfrange\n";
    char range[40];
    for (int high = 0; high < 256; ++high) {
        std::snprintf(range, sizeof range, "<%02X00> <%02XFF> <%02X00>\n", high, high, high);
        map += range;
    }
    return map + "endbfrange endcmap CMapName currentdict /CMap defineresource pop end end";
}

}

std::string pdfString(const std::string& text)
{
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

PdfBuilder::PdfBuilder()
{
    m_objects[3] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
}

int PdfBuilder::add(std::string body)
{
    int number = reserve();
    set(number, std::move(body));
    return number;
}

int PdfBuilder::addPage(const std::string& content, const std::string& mediaBox, const std::string& resources, const std::string& pageEntries)
{
    int stream = add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    std::string unicodeFont = m_unicodeFont ? " /F2 " + std::to_string(m_unicodeFont) + " 0 R /F3 " + std::to_string(m_boldFont) + " 0 R" : "";
    int page = add("<< /Type /Page /Parent 2 0 R /MediaBox [" + mediaBox + "] /Resources << /Font << /F1 3 0 R" + unicodeFont + " >> " + resources
        + " >> /Contents " + std::to_string(stream) + " 0 R " + pageEntries + " >>");
    m_pages.push_back(page);
    return page;
}

int PdfBuilder::addTextPage(const std::vector<std::string>& lines, double width, double height, const std::string& pageEntries)
{
    std::string content = "BT /F1 12 Tf 14 TL 20 " + std::to_string(height - 6) + " Td";
    for (const auto& line : lines)
        content += " " + pdfString(line) + " ' ";
    content += " ET";
    return addPage(content, "0 0 " + std::to_string(width) + " " + std::to_string(height), "", pageEntries);
}

double PdfBuilder::textWidth(const std::string& text, double size)
{
    double width = 0;
    for (char32_t c : codePoints(text))
        width += c == ' ' ? 0.278 : c < 0x80 ? 0.556 : 1.0;
    return width * size;
}

int PdfBuilder::addPlacedTextPage(const std::vector<PlacedText>& texts, double width, double height, const std::string& pageEntries)
{
    if (!m_unicodeFont) {
        std::string map = identityToUnicode();
        int toUnicode = add("<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream");
        auto font = [&](const std::string& name, int flags, int stem) {
            int descriptor = add("<< /Type /FontDescriptor /FontName /" + name + " /Flags " + std::to_string(flags)
                + " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 880 /Descent -120 /CapHeight 700 /StemV " + std::to_string(stem) + " >>");
            int descendant = add("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name + " /CIDSystemInfo << /Registry (Adobe) "
                "/Ordering (Identity) /Supplement 0 >> /DW 1000 /W [32 [278] 33 126 556] /CIDToGIDMap /Identity "
                "/FontDescriptor " + std::to_string(descriptor) + " 0 R >>");
            return add("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts ["
                + std::to_string(descendant) + " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
        };
        m_unicodeFont = font("NearkitUnicode", 4, 80);
        m_boldFont = font("NearkitUnicode-Bold", 4 | 262144, 160);   // ForceBold
    }
    std::string content = "BT";
    char placement[96];
    auto show = [&](double x, double baseline, double size, const std::u32string& glyphs, bool bold) {
        std::snprintf(placement, sizeof placement, " /F%d %.2f Tf 1 0 0 1 %.2f %.2f Tm <", bold ? 3 : 2, size, x, height - baseline);
        content += placement;
        for (char32_t c : glyphs) {
            char code[8];
            std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c & 0xFFFF));
            content += code;
        }
        content += "> Tj";
    };
    for (const PlacedText& text : texts) {
        std::u32string glyphs = codePoints(text.text);
        if (!text.backwards) {
            show(text.x, text.baseline, text.size, glyphs, text.bold);
            continue;
        }
        double right = text.x + textWidth(text.text, text.size);
        for (char32_t c : glyphs) {
            std::string one;
            appendUtf8(one, c);
            right -= textWidth(one, text.size);
            show(right, text.baseline, text.size, std::u32string(1, c), text.bold);
        }
    }
    content += " ET";
    return addPage(content, "0 0 " + std::to_string(width) + " " + std::to_string(height), "", pageEntries);
}

int PdfBuilder::unmappedFont()
{
    if (m_unmappedFont)
        return m_unmappedFont;
    // Helvetica's widths, roughly, so that the drawn words look like words to OCR.
    auto width = [](char letter) {
        switch (letter) {
        case 'i': case 'j': case 'l': return 222;
        case 'f': case 't': case ' ': return 278;
        case 'r': return 333;
        case 'm': return 833;
        case 'w': return 722;
        default: return 556;
        }
    };
    std::string procs, names, widths;
    for (int code = 1; code <= 27; ++code) {
        char letter = code == 27 ? ' ' : static_cast<char>('a' + code - 1);
        std::string glyph = std::to_string(width(letter)) + " 0 d0 BT /H 1000 Tf " + pdfString(std::string(1, letter)) + " Tj ET";
        int proc = add("<< /Length " + std::to_string(glyph.size()) + " >>\nstream\n" + glyph + "\nendstream");
        procs += "/g" + std::to_string(code) + " " + std::to_string(proc) + " 0 R ";
        names += "/g" + std::to_string(code) + " ";
        widths += std::to_string(width(letter)) + " ";
    }
    m_unmappedFont = add("<< /Type /Font /Subtype /Type3 /FontBBox [0 -200 1000 800] /FontMatrix [0.001 0 0 0.001 0 0] /CharProcs << "
        + procs + ">> /Encoding << /Type /Encoding /Differences [1 " + names + "] >> /FirstChar 1 /LastChar 27 /Widths [" + widths
        + "] /Resources << /Font << /H 3 0 R >> >> >>");
    return m_unmappedFont;
}

int PdfBuilder::addUnmappedTextPage(const std::vector<std::string>& lines, size_t unmappedLines)
{
    int font = unmappedFont();
    std::string content = "BT 14 TL 20 786 Td";
    for (size_t index = 0; index < lines.size(); ++index) {
        if (index >= unmappedLines) {
            content += " /F1 12 Tf " + pdfString(lines[index]) + " '";
            continue;
        }
        std::string codes;
        for (char c : lines[index]) {
            if (c == ' ')
                codes += "\\033";
            else if (c >= 'a' && c <= 'z') {
                char octal[8];
                std::snprintf(octal, sizeof octal, "\\%03o", c - 'a' + 1);
                codes += octal;
            }
        }
        content += " /U 12 Tf (" + codes + ") '";
    }
    content += " ET";
    int stream = add("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    int page = add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R /U " + std::to_string(font)
        + " 0 R >> >> /Contents " + std::to_string(stream) + " 0 R >>");
    m_pages.push_back(page);
    return page;
}

int PdfBuilder::addImagePage(const GreyImage& image, double width, double height)
{
    std::string pixels;
    for (int row = 0; row < image.height; ++row)
        pixels.append(reinterpret_cast<const char*>(image.pixels.data()) + static_cast<size_t>(row) * image.stride, image.width);
    int picture = add("<< /Type /XObject /Subtype /Image /Width " + std::to_string(image.width) + " /Height " + std::to_string(image.height)
        + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " + std::to_string(pixels.size()) + " >>\nstream\n" + pixels + "\nendstream");
    std::string size = std::to_string(width) + " 0 0 " + std::to_string(height);
    return addPage("q " + size + " 0 0 cm /Im1 Do Q", "0 0 " + std::to_string(width) + " " + std::to_string(height),
        "/XObject << /Im1 " + std::to_string(picture) + " 0 R >>");
}

std::string PdfBuilder::build() const
{
    std::map<int, std::string> objects = m_objects;
    objects[1] = "<< /Type /Catalog /Pages 2 0 R" + m_catalog + " >>";
    std::string kids;
    for (int page : m_pages)
        kids += std::to_string(page) + " 0 R ";
    objects[2] = "<< /Type /Pages /Count " + std::to_string(m_pages.size()) + " /Kids [" + kids + "] >>";

    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    int size = objects.rbegin()->first + 1;
    std::vector<size_t> offsets(static_cast<size_t>(size), 0);
    for (const auto& [number, body] : objects) {
        offsets[static_cast<size_t>(number)] = out.size();
        out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(size) + "\n0000000000 65535 f \n";
    for (int number = 1; number < size; ++number) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "%010zu 00000 %c \n", offsets[static_cast<size_t>(number)], offsets[static_cast<size_t>(number)] ? 'n' : 'f');
        out += entry;
    }
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R" + m_trailer + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}
