#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QStringList>

// Where the player's parts lie once built or installed: the player program
// beside the pupil's program, and Ruffle's files in a folder of their own
// there. The build lays them out from the same names.
namespace player_layout {

inline QString playerProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" PELOMI_PLAYER_PROGRAM);
}

inline QDir ruffleFolder()
{
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/" PELOMI_RUFFLE_SUBDIR));
}

// Ruffle's scripts and compiled modules in that folder, by bare name.
inline QStringList ruffleFiles()
{
    return ruffleFolder().entryList({QStringLiteral("*.js"), QStringLiteral("*.wasm")}, QDir::Files);
}

} // namespace player_layout
