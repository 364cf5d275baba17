/*
 * Makes recorders from a module in the program's folder; the first call loads it and finds its
 * entry, and later calls reuse that outcome.
 */
#include "platform/media/take_recorder.h"

#include "platform/files/error.h"

#include <QCoreApplication>
#include <QFile>

#include <string>
#include <variant>

#include <dlfcn.h>

std::unique_ptr<TakeRecorder> makeTakeRecorder()
{
    // Loaded once; the module stays loaded, as GStreamer's threads may run its code.
    static const std::variant<MakeTakeRecorder, std::string> entry = []() -> std::variant<MakeTakeRecorder, std::string> {
        const QString path = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(takeRecorderModule);
        // RTLD_NOW resolves the module's functions here, so an unresolved one fails the load with
        // a message instead of stopping the program mid-recording.
        void* module = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return std::string("The microphone cannot be loaded: ") + ::dlerror();
        auto* make = reinterpret_cast<MakeTakeRecorder>(::dlsym(module, takeRecorderEntry));
        if (!make)
            return "The microphone's module \"" + path.toStdString() + "\" has no " + takeRecorderEntry + ".";
        return make;
    }();
    // A failure is kept like a success: later calls throw the same text without loading again.
    if (const auto* failure = std::get_if<std::string>(&entry))
        throw Error(*failure);
    return std::unique_ptr<TakeRecorder>(std::get<MakeTakeRecorder>(entry)());
}
