#include "documents/SlidesReader.h"

#include "documents/OdtReader.h"
#include "documents/PackageParts.h"
#include "text/PlainText.h"
#include "wrap/libxml2/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>

namespace nearkit {

namespace {

class SlideListVisitor : public xml::ElementVisitor {
public:
    bool enter(const xml::Element& element) override
    {
        if (element.localName() == "sldId")
            relationships.emplace_back(element.attribute("r:id"));
        return true;
    }

    std::vector<std::string> relationships;
};

// The text of a slide's or a notes page's shape tree, in document order, which is drawing order.
class DrawingTextVisitor : public xml::Visitor {
public:
    enum class Page { Slide, Notes };
    explicit DrawingTextVisitor(Page page) : m_page(page) { }

    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.name();
        // The fallback repeats what the preferred choice of an alternate content shows.
        if (name == "mc:Fallback" || name == "a:extLst" || name == "p:extLst")
            return false;
        if (name == "p:sp") {
            m_shapeSkipped = false;
        } else if (name == "p:ph" && m_page == Page::Notes) {
            // A notes page repeats the slide's picture and number and may carry headers: only its
            // body is the speaker's notes.
            std::string_view type = element.attribute("type");
            m_shapeSkipped = type == "sldImg" || type == "sldNum" || type == "hdr" || type == "ftr" || type == "dt";
        } else if (name == "a:t") {
            ++m_textDepth;
        } else if (name == "a:br") {
            if (!m_shapeSkipped)
                m_text.lineBreak();
        } else if (name == "a:tc") {
            m_text.cellStart();
            // Positions a merged cell covers are cells of their own, which show nothing.
            m_covered.push_back(element.attribute("hMerge") == "1" || element.attribute("vMerge") == "1");
        } else if (name == "a:tbl") {
            m_text.tableStart();
        }
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "a:t")
            --m_textDepth;
        else if (name == "a:p" && !m_shapeSkipped)
            m_text.paragraphEnd();
        else if (name == "a:tc") {
            m_text.cellEnd();
            if (!m_covered.empty())
                m_covered.pop_back();
        } else if (name == "a:tbl")
            m_text.tableEnd();
        else if (name == "a:tr")
            m_text.rowEnd();
    }

    void text(std::string_view text) override
    {
        if (m_textDepth > 0 && !m_shapeSkipped && (m_covered.empty() || !m_covered.back()))
            m_text.append(text);
    }

    std::string take() { return m_text.take(); }

private:
    Page m_page;
    PlainText m_text;
    int m_textDepth = 0;
    bool m_shapeSkipped = false;
    std::vector<bool> m_covered;   // open cells: whether each covers nothing of its own
};

Result<std::string> drawingText(const zip::ZipArchive& package, std::string_view part, DrawingTextVisitor::Page page)
{
    std::string xml = TRY(readPart(package, part));
    DrawingTextVisitor visitor(page);
    TRY(xml::walkXml(xml, "", visitor));
    return visitor.take();
}

// A presentation's pages: draw:page elements, each with its notes in presentation:notes.
class OdpVisitor : public xml::Visitor {
public:
    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "draw:page") {
            m_out += slideLine(++m_slides);
            m_slide = PlainText();
            m_notes = PlainText();
            m_text.setTarget(m_slide);
            return true;
        }
        if (name == "presentation:notes") {
            m_text.setTarget(m_notes);
            return true;
        }
        // Thumbnails of the slide on its notes page, and the slide's animations, hold no text.
        if (name == "draw:page-thumbnail" || name == "anim:par" || name == "anim:seq" || name == "office:forms")
            return false;
        return m_slides > 0 && m_text.enter(element);
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "presentation:notes") {
            m_text.setTarget(m_slide);
        } else if (name == "draw:page") {
            m_out += m_slide.take();
            m_out += notesBlock(m_notes.take());
        } else {
            m_text.leave(element);
        }
    }

    void text(std::string_view text) override
    {
        if (m_slides > 0)
            m_text.text(text);
    }

    std::string take() { return std::move(m_out); }

private:
    PlainText m_slide;
    PlainText m_notes;
    OdfText m_text { m_slide };
    std::string m_out;
    size_t m_slides = 0;
};

}

std::string slideLine(size_t number)
{
    return "Slide " + std::to_string(number) + "\n";
}

std::string notesBlock(std::string notes)
{
    if (notes.find_first_not_of(" \t\n") == std::string::npos)
        return {};
    return "Notes:\n" + std::move(notes);
}

Result<std::string> pptxText(const zip::ZipArchive& package)
{
    constexpr std::string_view kPresentation = "ppt/presentation.xml";
    std::string xml = TRY(readPart(package, kPresentation));
    SlideListVisitor list;
    TRY(xml::walkXml(xml, "", list));
    auto relationships = TRY(partRelationships(package, kPresentation));

    std::string out;
    size_t number = 0;
    for (const auto& id : list.relationships) {
        auto slide = std::find_if(relationships.begin(), relationships.end(),
            [&](const Relationship& relationship) { return relationship.id == id && relationship.type == "slide"; });
        if (slide == relationships.end())
            continue;
        out += slideLine(++number);
        out += TRY(drawingText(package, slide->part, DrawingTextVisitor::Page::Slide));
        auto slideRelationships = TRY(partRelationships(package, slide->part));
        auto notes = std::find_if(
            slideRelationships.begin(), slideRelationships.end(), [](const Relationship& relationship) { return relationship.type == "notesSlide"; });
        if (notes != slideRelationships.end() && package.contains(notes->part)) {
            out += notesBlock(TRY(drawingText(package, notes->part, DrawingTextVisitor::Page::Notes)));
        }
    }
    return out;
}

Result<std::string> odpText(std::string contentXml)
{
    OdpVisitor visitor;
    TRY(xml::walkXml(contentXml, "office:presentation", visitor));
    return visitor.take();
}

}
