#pragma once

#include <QFont>
#include <QString>

#include <set>
#include <string>

// The families that draw the characters of `text` in `font`, in lower case as
// the font engines name them: which face a screen's text really comes out in.
std::set<std::string> familiesDrawing(const QString& text, const QFont& font);
