// Window tests: a QApplication on the offscreen platform around GoogleTest.
#include <QApplication>
#include <filesystem>
#include <gtest/gtest.h>

#include "app/qt/MainWindow.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt's runtime folder beside the program (in the build folder), not the
    // /tmp/runtime-USER it makes when none is set, as when the tests are
    // listed during the build.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        namespace fs = std::filesystem;
        std::error_code ec;
        const fs::path home = fs::read_symlink("/proc/self/exe", ec).parent_path() / "test-home";
        if (!ec && (fs::create_directories(home, ec), !ec))
            qputenv("XDG_RUNTIME_DIR", (home / "runtime").string().c_str());
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantaro"));
    vt::InstallItalianTranslation(app);
    // The window's state of one test never reaches the next; the tests of
    // that state point it at a folder of their own.
    vt::MainWindow::RememberWindowState = false;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
