/*
 * Reads a folder's files whole into a map from name to bytes, so that two states compare with ==;
 * subfolders are not entered.
 */
#include "tests/support/folder_files.h"

#include <QDir>
#include <QFile>

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        files[name] = contents(dir.filePath(name));
    return files;
}
