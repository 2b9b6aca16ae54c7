#pragma once

#include <QFont>
#include <QLabel>

namespace nearkit::ui {

// The setup window's text styles, scaled from the desktop's own font so that they follow the
// user's font size: body, a larger bold title, a smaller "callout", and a bold headline.
enum class TextStyle { body, bodySemibold, title, callout, headline };

// A label for text that may be long: plain text only (never markup, whatever a path or a
// message holds), wrapped at the available width and as tall as it needs.
QLabel* makeLabel(TextStyle style, const QString& text = {});

// Dims the label, for secondary information; returns it.
QLabel* secondary(QLabel* label);

}
