#include "ui/Icons.h"

namespace nearkit::ui {

namespace {

struct SymbolSource {
    const char* themeName;   // freedesktop icon-theme name, or nullptr for ours only
    const char* resource;
};

SymbolSource source(Symbol symbol)
{
    switch (symbol) {
    case Symbol::menuBarIcon:
        return { nullptr, ":/icons/nearkit-symbolic.svg" };
    case Symbol::checkmarkCircle:
        return { "emblem-ok-symbolic", ":/icons/checkmark-circle-symbolic.svg" };
    case Symbol::warningTriangle:
        return { "dialog-warning-symbolic", ":/icons/warning-triangle-symbolic.svg" };
    case Symbol::circleDashed:
        return { nullptr, ":/icons/circle-dashed-symbolic.svg" };
    case Symbol::checkmarkCircleGreen:
        return { nullptr, ":/icons/checkmark-circle-fill-green.svg" };
    case Symbol::warningTriangleOrange:
        return { nullptr, ":/icons/warning-triangle-fill-orange.svg" };
    }
    return { nullptr, "" };
}

}

QIcon symbolIcon(Symbol symbol)
{
    auto [themeName, resource] = source(symbol);
    QIcon ours(QString::fromLatin1(resource));
    QIcon icon = themeName ? QIcon::fromTheme(QString::fromLatin1(themeName), ours) : ours;
    if (symbol == Symbol::menuBarIcon)
        icon.setIsMask(true);
    return icon;
}

QIcon applicationIcon()
{
    return QIcon::fromTheme("nearkit", QIcon(":/icons/nearkit.svg"));
}

}
