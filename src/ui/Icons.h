#pragma once

#include <QIcon>

namespace nearkit::ui {

// The pictures of the menu and the setup window. Symbolic ones come from the desktop's icon
// theme when it has them, so they match the panel; our own drawings stand in otherwise.
enum class Symbol {
    menuBarIcon,             // a document under a magnifying glass; a mask the panel tints
    checkmarkCircle,         // menu: connected
    warningTriangle,         // menu: points to another copy
    circleDashed,            // menu: not connected yet
    checkmarkCircleGreen,    // setup window: added
    warningTriangleOrange,   // setup window: location warning
};

QIcon symbolIcon(Symbol symbol);

// The application's own (coloured) icon, for windows and the launcher.
QIcon applicationIcon();

}
