// Vantaro: copies, checks, scans and renames a collection of video files.
#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

#include "app/qt/MainWindow.h"
#include "platform/Signals.h"
#include "platform/qt/QtUiServices.h"

namespace {
// Without a display Qt would abort with a message about platform plugins;
// say plainly what is missing instead.
bool HaveDisplay()
{
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform)
        return true;
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (wl && *wl);
}
// SIGTERM and SIGHUP (logout, `kill`, a closed terminal) end the program
// through its event loop, like closing the window: a running copy is
// cancelled and cleaned up rather than cut in the middle.
int g_quitPipe[2] = {-1, -1};
void OnQuitSignal(int)
{
    const char c = 1;
    (void)!write(g_quitPipe[1], &c, 1);
}

void QuitOnSignals(QApplication& app)
{
    if (pipe2(g_quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_quitPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
        char buf[16];
        while (read(g_quitPipe[0], buf, sizeof buf) > 0) {
        }
        QApplication::closeAllWindows();
        QApplication::quit();
    });
    struct sigaction sa {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    if (!HaveDisplay()) {
        std::fprintf(stderr, "Vantaro: nessuno schermo disponibile (DISPLAY e WAYLAND_DISPLAY non impostati).\n"
                             "Avviare il programma da una sessione grafica.\n");
        return 1;
    }
    vt::IgnoreWriteSignals();
    QApplication app(argc, argv);
    QuitOnSignals(app);
    QApplication::setApplicationName(QStringLiteral("Vantaro"));
    // The icon of the menu entry, also on the windows; the desktop entry's
    // name lets a Wayland desktop match the two.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vantaro.svg")));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vantaro.vantaro"));
    vt::InstallItalianTranslation(app);

    vt::QtUiServices ui;
    auto mainWindow = vt::CreateMainWindow(ui);
    ui.SetParentWindow(mainWindow.get());
    mainWindow->show();
    // For the benchmarks: the program ends by itself once the start-up is
    // done and the window has been painted (the film archive, whose load
    // follows the first paint, included), saying how many rows the file
    // list shows.
    if (const char* q = std::getenv("VANTARO_QUIT_AFTER_START"); q && *q) {
        QTimer::singleShot(0, mainWindow.get(), [&mainWindow] {
            QTimer::singleShot(0, mainWindow.get(), [&mainWindow] {
                mainWindow->grab();
                std::fprintf(stderr, "folder rows: %d\n", mainWindow->SLV1->RowCount());
                QTimer::singleShot(0, qApp, &QApplication::quit);
            });
        });
    }
    return app.exec();
}
