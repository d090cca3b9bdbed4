#pragma once
// What the main window's files share: the headers of the rooms they wire,
// and small builders of the tabs.
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "app/Version.h"
#include "archive/FilmArchive.h"
#include "catalog/CatalogCheck.h"
#include "catalog/MediumIdentity.h"
#include "archive/TitleKey.h"
#include "archive/qt/TitleDetailsWindow.h"
#include "archive/qt/ComparisonWindow.h"
#include "copy/CopyJob.h"
#include "copy/qt/QtCopyJobView.h"
#include "copy/qt/QtFileCopier.h"
#include "media/MediaScan.h"
#include "media/SelectionInfo.h"
#include "media/qt/MediaTitlesWindow.h"
#include "rename/qt/AssistedRenameWindow.h"
#include "rename/qt/RenameDialog.h"
#include "selection/CopyList.h"
#include "selection/DestList.h"
#include "selection/FolderCreation.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtUiServices.h"

namespace vt::mainwindow {

inline QLabel* MakeLabel(QWidget* parent, const QString& text, const QString& objectName = {})
{
    auto* l = new QLabel(text, parent);
    if (!objectName.isEmpty())
        l->setObjectName(objectName);
    return l;
}

inline QIcon Std(QStyle::StandardPixmap p) { return QApplication::style()->standardIcon(p); }

// A caption and its value side by side: "Files : " 0.
inline QWidget* Pair(QWidget* parent, const QString& caption, QLabel* value)
{
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(new QLabel(caption, w));
    value->setParent(w);
    h->addWidget(value);
    return w;
}


} // namespace vt::mainwindow
