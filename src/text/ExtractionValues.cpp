#include "text/ExtractionValues.h"

#include "text/DocumentLimits.h"

namespace nearkit::TextExtractor {

std::string Method::textIn(const std::string& encoding)
{
    return "text (" + encoding + ")";
}

bool Method::hasOwnPages(std::string_view method)
{
    return method == kText || method.starts_with("text (");
}

std::string Failure::description() const
{
    switch (m_kind) {
    case Kind::NotFound: return "File not found: " + m_value;
    case Kind::Unreadable: return "Could not open the file: " + m_value;
    case Kind::Unsupported:
        return "Unsupported file type " + (m_value.empty() ? std::string("(no extension)") : "." + m_value) + ". Use " + m_detail + ".";
    case Kind::PageRange: return m_value;
    case Kind::Locked:
        return "This PDF is password-protected, so its pages cannot be read: " + m_value
            + ". Ask the user for a copy without the password (for example: qpdf --decrypt --password=PASSWORD in.pdf out.pdf).";
    case Kind::LockedHwp:
        return "This HWP document is password-protected, so its text cannot be read: " + m_value
            + ". Ask the user for a copy without the password (in Hancom Office Hangul: open it with the password, remove the document password and "
              "save it again).";
    case Kind::DistributionHwp:
        return "This HWP document is a distribution document, whose text is encrypted, so it cannot be read: " + m_value
            + ". Ask the user for the original document it was made from.";
    case Kind::LockedDocument:
        return "This document is password-protected, so its text cannot be read: " + m_value
            + ". Ask the user for a copy without the password (open it with the password, remove the password and save it again).";
    case Kind::OlderPowerPoint:
        return "This presentation was saved by PowerPoint 95 or earlier, whose format Nearkit does not read: " + m_value
            + ". Ask the user for a copy saved as .pptx or as PowerPoint 97–2003.";
    case Kind::TooLarge:
        return "Could not open the file: " + m_value + ". It is too large to read within the " + std::to_string(kCallMemoryBudget >> 20)
            + " MB of memory one call may use.";
    case Kind::TooDeep: return "Could not open the file: " + m_value + ". Its content is nested too deeply to read.";
    case Kind::Credentials: return "This file holds credentials, which Nearkit does not read: " + m_value + ".";
    case Kind::Folder: return "This is a folder, not a file: " + m_value + ". Use local_search_files with folder to find files in it.";
    }
    return m_value;
}

Failure Failure::unreadableBecause(const Error& cause, std::string path)
{
    if (cause.kind != Error::Kind::TooLarge)
        return unreadable(std::move(path));
    return cause.code == Error::kNesting ? tooDeep(std::move(path)) : tooLarge(std::move(path));
}

}
