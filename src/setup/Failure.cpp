#include "setup/ClientSetup.h"

namespace nearkit::ClientSetup {

LocalizableText Failure::localizable() const
{
    switch (kind) {
    case Kind::claudeFailed: return { kTranslationContext, NEARKIT_TRANSLATE_NOOP("ClientSetup", "claude mcp add failed: %1"), { payload } };
    case Kind::badConfig:
        return { kTranslationContext, NEARKIT_TRANSLATE_NOOP("ClientSetup", "Could not read %1. Fix or remove the file, then try again."),
            { payload } };
    case Kind::writeFailed: return { kTranslationContext, NEARKIT_TRANSLATE_NOOP("ClientSetup", "Could not write %1."), { payload } };
    case Kind::notInApplications:
        return { kTranslationContext,
            NEARKIT_TRANSLATE_NOOP("ClientSetup",
                "This Nearkit runs from %1, a temporary place that goes away, so an AI app could "
                "not start it later. Install Nearkit (its Debian package, or make install), then "
                "start it from where it is installed."),
            { payload } };
    case Kind::claudeNotFound:
        return { kTranslationContext,
            NEARKIT_TRANSLATE_NOOP("ClientSetup", "The claude command was not found. Copy the command and run it in a terminal."), {} };
    case Kind::claudeTimedOut:
        return { kTranslationContext,
            NEARKIT_TRANSLATE_NOOP("ClientSetup",
                "claude mcp add did not finish in %1 seconds, so Nearkit stopped it. Copy the "
                "command and run it in a terminal."),
            { std::to_string(kClaudeTimeLimit.count()) } };
    case Kind::claudeRemoveFailed: return { kTranslationContext, NEARKIT_TRANSLATE_NOOP("ClientSetup", "claude mcp remove failed: %1"), { payload } };
    case Kind::executableUnknown:
        return { kTranslationContext,
            NEARKIT_TRANSLATE_NOOP("ClientSetup",
                "Nearkit could not tell where its own executable is, so it wrote nothing. Start it "
                "again from where it is installed."),
            {} };
    }
    return { kTranslationContext, "", {} };
}

}
