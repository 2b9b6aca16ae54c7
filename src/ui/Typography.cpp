#include "ui/Typography.h"

#include <QApplication>
#include <QPalette>

namespace nearkit::ui {

namespace {

QFont fontFor(TextStyle style)
{
    QFont font = QApplication::font();
    qreal size = font.pointSizeF() > 0 ? font.pointSizeF() : 10;
    switch (style) {
    case TextStyle::body: break;
    case TextStyle::bodySemibold:
    case TextStyle::headline: font.setWeight(QFont::DemiBold); break;
    case TextStyle::title:
        font.setPointSizeF(size * 1.3);
        font.setWeight(QFont::Bold);
        break;
    case TextStyle::callout: font.setPointSizeF(size * 0.92); break;
    }
    return font;
}

}

QLabel* makeLabel(TextStyle style, const QString& text)
{
    auto* label = new QLabel(text);
    label->setFont(fontFor(style));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel* secondary(QLabel* label)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    label->setPalette(palette);
    return label;
}

}
