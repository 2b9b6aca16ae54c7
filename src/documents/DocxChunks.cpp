#include "documents/DocxChunks.h"

#include "base/Text.h"
#include "documents/DocxReader.h"
#include "documents/HtmlRenderer.h"
#include "documents/PackageParts.h"
#include "documents/RtfReader.h"
#include "text/DocumentLimits.h"
#include "text/TextDecoding.h"
#include "wrap/libxml2/XmlWalker.h"
#include "wrap/zip/ZipArchive.h"

#include <vector>

namespace nearkit {

namespace {

constexpr std::string_view kDocumentPart = "word/document.xml";
constexpr std::string_view kChunkRelationship = "aFChunk";   // the last segment of the relationship type

// An HTML parser's tree takes several times its input; imported chunks are pages, not books.
constexpr size_t kMaxHtmlChunkBytes = size_t(16) << 20;

// Calls `element` for every element of an XML part as it begins, with its attributes at hand.
template<typename Element>
void forEachElement(std::string xml, Element&& element)
{
    struct Visitor : xml::ElementVisitor {
        Element& element;
        explicit Visitor(Element& e) : element(e) { }
        bool enter(const xml::Element& e) override
        {
            element(e);
            return true;
        }
    } visitor(element);
    (void)xml::walkXml(xml, "", visitor);   // a broken part gives what was read before the fault
}

}

std::optional<std::string> chunkText(std::string_view contentType, std::string bytes)
{
    std::string type = asciiLowercased(contentType.substr(0, contentType.find(';')));
    Result<std::string> text = fail(Error { "no reader" });
    if (type == "text/html" || type == "application/xhtml+xml") {
        if (bytes.size() > kMaxHtmlChunkBytes)
            return std::nullopt;
        text = htmlText(bytes);
    } else if (type == "text/plain") {
        if (auto decoded = TextExtractor::decodeText(std::move(bytes)))
            return std::move(decoded->text);
        return std::nullopt;
    } else if (type == "application/rtf" || type == "text/rtf")
        text = rtfText(bytes);
    else if (type.starts_with("application/vnd.") && type.ends_with(".main+xml"))   // Word's own markup
        text = docxBodyText(std::move(bytes));
    if (!text)
        return std::nullopt;
    return std::move(text).value();
}

DocxChunks::DocxChunks(const zip::ZipArchive& archive) : m_archive(archive)
{
    if (auto relationships = partRelationships(archive, kDocumentPart)) {
        for (auto& relationship : *relationships) {
            if (relationship.type == kChunkRelationship && !relationship.part.empty())
                m_targets.emplace(std::move(relationship.id), std::move(relationship.part));
        }
    }
    if (m_targets.empty())
        return;
    if (auto types = archive.read("[Content_Types].xml", kMaxMemberBytes)) {
        forEachElement(std::move(*types), [&](const xml::Element& element) {
            if (element.localName() == "Override")
                m_overrides.emplace(asciiLowercased(element.attribute("PartName")), element.attribute("ContentType"));
            else if (element.localName() == "Default")
                m_defaults.emplace(asciiLowercased(element.attribute("Extension")), element.attribute("ContentType"));
        });
    }
}

std::optional<std::string> DocxChunks::text(std::string_view id) const
{
    auto target = m_targets.find(id);
    if (target == m_targets.end())
        return std::nullopt;
    const std::string& part = target->second;
    std::string contentType;
    if (auto found = m_overrides.find(asciiLowercased("/" + part)); found != m_overrides.end())
        contentType = found->second;
    else if (size_t dot = part.rfind('.'); dot != std::string::npos && part.find('/', dot) == std::string::npos) {
        if (auto byExtension = m_defaults.find(asciiLowercased(part.substr(dot + 1))); byExtension != m_defaults.end())
            contentType = byExtension->second;
    }
    auto bytes = m_archive.read(part, kMaxMemberBytes);
    if (!bytes)
        return std::nullopt;
    return chunkText(contentType, std::move(*bytes));
}

}
