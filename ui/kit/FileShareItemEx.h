/*
 * Declares a list row whose owner fills it through setters and hears about button use through
 * signals that carry a string id. Each button has a matching slot, signal and accessor, and a
 * separate integer state tells the four actions apart. The widget classes are only
 * forward-declared, so code that calls into a returned button, label or bar must include that
 * class's header.
 */
#pragma once

#include "ui/kit/CommonListItem.h"
#include "ui/kit/Skin.h"

class CProgressBar;
class CPushButton;
class QLabel;

// The 55 px row of a group's shared files: type icon, name, time, size,
// owner, one action button (download, view, pause or continue) and a thin
// progress bar while a transfer runs.
class CFileShareItemEx : public CCommonListItem, public CSkin
{
    Q_OBJECT

public:
    // Numbering starts at 1, so a zero matches no state. setWorkState takes a plain int, so the
    // compiler does not stop a value outside 1 to 4.
    enum WorkState
    {
        Down = 1,
        Look = 2,
        Pause = 3,
        Continue = 4,
    };

    explicit CFileShareItemEx(QWidget* parent = nullptr);

    void setFileIcon(const QString& path);
    void setFileName(const QString& name);
    void setFileSize(const QString& text);
    void setFileTime(const QString& text);
    void setOwnerName(const QString& name);
    void setWorkState(int state);
    int workState() const { return m_workState; }
    void setProgress(int percent);
    void setProgressVisible(bool visible);
    void setUpLoadItem(bool upload);
    bool isUpLoadItem() const;
    void setWorking(bool working);
    bool isWorking() const;
    CPushButton* visibleButton();
    void init() override;
    void loadSkin() override;

    CPushButton* downButton() { return m_downButton; }
    CPushButton* lookButton() { return m_lookButton; }
    CPushButton* pauseButton() { return m_pauseButton; }
    CPushButton* continueButton() { return m_continueButton; }
    CProgressBar* progressBar() { return m_progress; }
    QLabel* fileNameLabel() { return m_nameLabel; }

signals:
    void sigBtnFileDown(const QString& id);
    void sigBtnFileLook(const QString& id);
    void sigBtnFilePause(const QString& id);
    void sigBtnFileContinue(const QString& id);

public slots:
    void onBtnFileDown();
    void onBtnFileLook();
    void onBtnFilePause();
    void onBtnFileContinue();

protected:
    // Virtual dispatch from a base constructor would not reach this override, and the nullptr
    // initialisers below, which run after the bases are built, would wipe pointers set that early.
    void buildContent() override;

private:
    QWidget* m_icon = nullptr;
    QLabel* m_nameLabel = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_ownerLabel = nullptr;
    CPushButton* m_downButton = nullptr;
    CPushButton* m_lookButton = nullptr;
    CPushButton* m_pauseButton = nullptr;
    CPushButton* m_continueButton = nullptr;
    CProgressBar* m_progress = nullptr;
    int m_workState = Down;
};
