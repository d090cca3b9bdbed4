// Vantaro: copies, checks, scans and renames a collection of video files.
#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/VT_U1.h"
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
} // namespace

int main(int argc, char** argv)
{
    if (!HaveDisplay()) {
        std::fprintf(stderr, "Vantaro: nessuno schermo disponibile (DISPLAY e WAYLAND_DISPLAY non impostati).\n"
                             "Avviare il programma da una sessione grafica.\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantaro"));
    vt::InstallItalianTranslation(app);

    vt::QtUiServices ui;
    auto form1 = vt::CreateForms(ui);
    ui.SetParentWindow(form1.get());
    form1->show();
    // For the benchmarks: the program ends by itself once the start-up is
    // done and the window has been painted (the film archive, whose load
    // follows the first paint, included), saying how many rows the file
    // list shows.
    if (const char* q = std::getenv("VANTARO_QUIT_AFTER_START"); q && *q) {
        QTimer::singleShot(0, form1.get(), [&form1] {
            QTimer::singleShot(0, form1.get(), [&form1] {
                form1->grab();
                std::fprintf(stderr, "folder rows: %d\n", form1->SLV1->RowCount());
                QTimer::singleShot(0, qApp, &QApplication::quit);
            });
        });
    }
    return app.exec();
}
