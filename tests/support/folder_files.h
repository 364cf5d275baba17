#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// A file's bytes, or "(missing)" when it cannot be read, so that a test's
// comparison shows which.
QByteArray contents(const QString& path);

// Every file of the folder, hidden ones too, with its bytes: what a test
// compares to show that nothing in the folder was written.
QMap<QString, QByteArray> snapshot(const QString& folder);
