#include "platform/application.h"
#include "platform/error_path.h"
#include "shell/Unit1.h"
#include "shell/startup.h"

#include <optional>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    std::optional<Screens> screens;
    try {
        screens.emplace([&app] { app.showFirst(Form1); });
    } catch (const std::exception& e) {
        // The program does not run without all its screens.
        reportError(e);
        return 1;
    }
    return app.exec();
}
