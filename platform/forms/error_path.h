#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <utility>

// The program's single error path: every handler is wrapped where it is
// connected, and whatever it raises is shown in the standard error box; the
// program then carries on with the state the handler reached.
using ErrorReporter = std::function<void(const QString& message)>;

// Replaces the reporter (tests record instead of showing a modal box).
// Returns the previous one.
ErrorReporter setErrorReporter(ErrorReporter reporter);
void reportError(const std::exception& error);
void reportUnknownError();

// Wraps a handler so that no exception leaves it into Qt's frames.
template <class Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)](auto&&... args) {
        try {
            handler(std::forward<decltype(args)>(args)...);
        } catch (const std::exception& e) {
            reportError(e);
        } catch (...) {
            reportUnknownError();
        }
    };
}
