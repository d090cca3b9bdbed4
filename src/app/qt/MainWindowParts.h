#pragma once
// What the main window's files share: the headers of the rooms they wire,
// and small builders of the tabs.
#include <QApplication>
#include <QCheckBox>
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
#include <QScrollArea>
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

inline QCheckBox* MakeCheckBox(QWidget* parent, const QString& text, const QString& objectName)
{
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(objectName);
    return b;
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

// The content of a tab page, inside a scroll area that fills the page: a
// window at its smallest size scrolls the page instead of pressing its
// controls on top of each other. The page keeps its name (tests and the
// tab bar know it); the controls go into the returned widget's layout.
inline QWidget* ScrolledPage(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* area = new QScrollArea(page);
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    auto* content = new QWidget(area);
    content->setObjectName(page->objectName() + QStringLiteral("Content"));
    area->setWidget(content);
    outer->addWidget(area);
    return content;
}

} // namespace vt::mainwindow
