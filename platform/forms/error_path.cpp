/*
 * Sends error messages to one replaceable reporter, at first a modal message box; setErrorReporter
 * returns the one it replaces, so a caller can put it back.
 */
#include "platform/forms/error_path.h"

#include <QApplication>
#include <QMessageBox>

namespace {

void showErrorBox(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok);
    box.exec();
}

ErrorReporter& reporter()
{
    // Made on first use, so it exists however early a reporter is set.
    static ErrorReporter current = showErrorBox;
    return current;
}

} // namespace

ErrorReporter setErrorReporter(ErrorReporter next)
{
    return std::exchange(reporter(), std::move(next));
}

void reportError(const std::exception& error)
{
    reporter()(QString::fromUtf8(error.what()));
}

void reportUnknownError()
{
    reporter()(QStringLiteral("Unknown error"));
}
