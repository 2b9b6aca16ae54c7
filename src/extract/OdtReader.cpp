#include "extract/OdtReader.h"

#include "base/Text.h"
#include "extract/DocumentLimits.h"
#include "extract/PlainText.h"
#include "wrap/pugixml/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include <algorithm>
#include <string_view>

namespace nearkit {

namespace {

constexpr int64_t kMaxRepeatedSpaces = 1000;

bool isSkipped(std::string_view name)
{
    static constexpr std::string_view kSkipped[] = {
        "text:note", "office:annotation", "text:tracked-changes", "text:sequence-decls",
        "text:variable-decls", "text:user-field-decls", "office:forms", "svg:title", "svg:desc",
    };
    for (std::string_view skipped : kSkipped) {
        if (name == skipped)
            return true;
    }
    return false;
}

bool isCell(std::string_view name)
{
    return name == "table:table-cell" || name == "table:covered-table-cell";
}

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Inside a paragraph, runs of white space in the XML are one space, and none at the start:
// spaces that count are written as text:s.
class OdtVisitor : public xml::Visitor {
public:
    bool enter(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (isSkipped(name))
            return false;
        if (name == "text:p" || name == "text:h") {
            ++m_paragraphDepth;
            m_collapsing = true;
        } else if (name == "text:s") {
            int64_t count = parseDecimal(element.attribute("text:c"), Sign::PlusOnly).value_or(1);
            m_text.append(std::string(static_cast<size_t>(std::clamp<int64_t>(count, 1, kMaxRepeatedSpaces)), ' '));
            m_collapsing = false;
        } else if (name == "text:tab") {
            m_text.tab();
            m_collapsing = false;
        } else if (name == "text:line-break") {
            m_text.lineBreak();
            m_collapsing = true;
        } else if (isCell(name)) {
            m_text.cellStart();
        }
        return true;
    }

    void leave(const xml::Element& element) override
    {
        std::string_view name = element.name();
        if (name == "text:p" || name == "text:h") {
            --m_paragraphDepth;
            m_text.paragraphEnd();
            m_collapsing = true;
        } else if (isCell(name)) {
            m_text.cellEnd();
        } else if (name == "table:table-row") {
            m_text.rowEnd();
        }
    }

    void text(std::string_view text) override
    {
        if (m_paragraphDepth == 0)
            return;
        std::string collapsed;
        collapsed.reserve(text.size());
        for (char c : text) {
            if (isXmlSpace(c)) {
                if (!m_collapsing)
                    collapsed += ' ';
                m_collapsing = true;
            } else {
                collapsed += c;
                m_collapsing = false;
            }
        }
        m_text.append(collapsed);
    }

    std::string take() { return m_text.take(); }

private:
    PlainText m_text;
    int m_paragraphDepth = 0;
    bool m_collapsing = true;   // white space now would be at a paragraph start or repeat one
};

}

Result<std::string> odtBodyText(std::string contentXml)
{
    OdtVisitor visitor;
    auto walked = xml::walkXml(contentXml, "office:body", visitor);
    if (!walked)
        return fail(std::move(walked).error());
    return visitor.take();
}

Result<std::string> readOdt(std::string fileBytes)
{
    auto archive = zip::ZipArchive::open(std::move(fileBytes));
    if (!archive)
        return fail(std::move(archive).error());
    auto xml = archive->read("content.xml", kMaxMemberBytes);
    if (!xml)
        return fail(std::move(xml).error());
    return odtBodyText(std::move(*xml));
}

}
