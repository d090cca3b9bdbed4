#pragma once
#include <QDialog>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <vector>

#include "archive/FilmArchive.h"
#include "archive/TitleCheck.h"
#include "media/MediaTitles.h"
#include "platform/ShellRows.h"
#include "platform/UiServices.h"

namespace vt {

// What the comparison window asks of the main window.
class ComparisonHost {
public:
    virtual ~ComparisonHost() = default;
    // The shell list the check ran on: its folder, and the rows that "add
    // the selected titles" selects.
    virtual ShellRows& CheckedRows() = 0;
    // One file in the player, or two side by side.
    virtual void PlayFiles(const std::string& first, const std::string& second = {}) = 0;
    // The details window of archive record n.
    virtual void ShowRecordDetails(int n) = 0;
};

// The files the last title check found with differing details, side by
// side with the archive or media title they matched.
class ComparisonWindow : public QDialog {
    Q_OBJECT
public:
    ComparisonWindow(QWidget* parent, const ArchiveState& archive, const CheckState& check, const MediaState& media,
                     UiServices& ui, ComparisonHost& host);

    // The title check's set-up of the window for its mode: column captions
    // and the media play buttons.
    void SetUpForMode(CheckMode mode);
    // The list rebuilt from the rows of the last check, and one row added.
    void ShowRows(const std::vector<ComparisonRow>& rows);
    void AddRow(const ComparisonRow& row);

    void LISTATITDBSelectItem();
    void SBDETTTITClick();
    void SBSORGPLAYClick();
    void SBHDPLAYClick();
    void SBPLAYDBLClick();
    void SBADDSELOSELClick();

    QTreeWidget* LISTATITDB;
    QPushButton* SBADDSELOSEL;
    QPushButton* SBDETTTIT;
    QToolButton* SBSORGPLAY;
    QToolButton* SBHDPLAY;
    QToolButton* SBPLAYDBL;

private:
    QTreeWidgetItem* CurrentRow() const;
    std::string SourcePath(const QTreeWidgetItem* row) const;
    // The media title of a row of a media check; nullptr when the list has
    // changed and the position is gone.
    const TMediaTitle* MediaTitleOf(const QTreeWidgetItem* row) const;
    std::string MediaFilePath(const QTreeWidgetItem* row) const;
    // The matched media file alone, or side by side with the source.
    void PlayMedia(bool withSource);

    const ArchiveState& archive_;
    const CheckState& check_;
    const MediaState& media_;
    UiServices& ui_;
    ComparisonHost& host_;
    QList<QIcon> images_;
    QIcon noPicture_;
};

} // namespace vt
