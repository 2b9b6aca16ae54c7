#include "ui/Icons.h"

// The drawings live in a static library, whose resource registration nothing would link in.
static void registerIconResources()
{
    Q_INIT_RESOURCE(icons);
}

namespace nearkit::ui {

namespace {

QIcon resourceIcon(const char* path)
{
    static const bool registered = (registerIconResources(), true);
    (void)registered;
    return QIcon(QString::fromLatin1(path));
}

struct SymbolSource {
    const char* themeName;   // freedesktop icon-theme name, or nullptr for ours only
    const char* resource;
};

SymbolSource source(Symbol symbol)
{
    switch (symbol) {
    case Symbol::menuBarIcon: return { nullptr, ":/icons/nearkit-symbolic.svg" };
    case Symbol::checkmarkCircle: return { "emblem-ok-symbolic", ":/icons/checkmark-circle-symbolic.svg" };
    case Symbol::warningTriangle: return { "dialog-warning-symbolic", ":/icons/warning-triangle-symbolic.svg" };
    case Symbol::circleDashed: return { nullptr, ":/icons/circle-dashed-symbolic.svg" };
    case Symbol::checkmarkCircleGreen: return { nullptr, ":/icons/checkmark-circle-fill-green.svg" };
    case Symbol::warningTriangleOrange: return { nullptr, ":/icons/warning-triangle-fill-orange.svg" };
    }
    return { nullptr, "" };
}

}

QIcon symbolIcon(Symbol symbol)
{
    auto [themeName, resource] = source(symbol);
    QIcon ours = resourceIcon(resource);
    QIcon icon = themeName ? QIcon::fromTheme(QString::fromLatin1(themeName), ours) : ours;
    if (symbol == Symbol::menuBarIcon)
        icon.setIsMask(true);
    return icon;
}

QIcon applicationIcon()
{
    return QIcon::fromTheme("nearkit", resourceIcon(":/icons/nearkit.svg"));
}

}
