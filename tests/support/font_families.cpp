/*
 * Lays the text out with Qt and collects the font family of each resulting glyph run, so families
 * used as fallback are included.
 */
#include "tests/support/font_families.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

std::set<std::string> familiesDrawing(const QString& text, const QFont& font)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (layout.createLine().isValid()) {
    }
    layout.endLayout();
    std::set<std::string> families;
    for (const QGlyphRun& run : layout.glyphRuns())
        families.insert(run.rawFont().familyName().toLower().toStdString());
    return families;
}
