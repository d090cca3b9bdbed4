// Window tests: a QApplication on the offscreen platform around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "app/qt/MainWindow.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantaro"));
    vt::InstallItalianTranslation(app);
    // The window's state of one test never reaches the next; the tests of
    // that state point it at a folder of their own.
    vt::MainWindow::RememberWindowState = false;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
