#pragma once

#include "ui/chat/SessionRichItem.h"

class CLabelButton;
class CProgressBar;
class QLabel;

// States of a file card.
enum FileItemState : int {
    FileAvailable = 0,
    FileNotLocal = 1,
    FileFailed = 2,
    FileTransferring = 3,
};

// A file message: a card with icon, name and size, a status line, a progress
// bar and the link buttons that fit the file's state. The card is made when
// the row is first shown (or a part of it is asked for); until then the row
// keeps what it is told and takes the size every file row of its kind has.
class CSessionOnlineFileItem : public CSessionRichItem
{
    Q_OBJECT

public:
    explicit CSessionOnlineFileItem(int direction, QWidget* parent = nullptr);

    void setFileIcon(const QString& fileName);
    void setFileText(const QString& text);
    const QString& fileText() const { return m_fileText; }
    QString shownFileText() const;
    void setStatusText(const QString& text);
    QString statusText() const;
    void setFilePath(const QString& path);
    QString filePath() const;
    void setReceive(bool receive);
    bool isReceive() const;
    void setFileState(int state);
    int fileState() const { return m_state; }
    void updateButtons();
    void setProgress(int percent);
    void showProgress(bool show);
    CProgressBar* progressBar() const;
    // Names of the buttons now shown, in card order ("打开", "接收" ...).
    QStringList visibleButtons() const;
    QSize sizeHint() const override;

public slots:
    void onOpenFileBtnClicked();
    void onOpenFolderBtnClicked();
    void onReceiveBtnClicked();
    void onSaveBtnClicked();
    void onCancelBtnClicked();
    void onResendBtnClicked();

protected:
    QList<QWidget*> watchedParts() const override;
    void fillParts() override;

private:
    void applyProgress();
    void emitIf(void (CSessionView::*signal)(const QString&));

    QLabel* m_nameLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QLabel* m_iconLabel = nullptr;
    QString m_fileText;
    CProgressBar* m_progress = nullptr;
    CLabelButton* m_open = nullptr;
    CLabelButton* m_openFolder = nullptr;
    CLabelButton* m_receive = nullptr;
    CLabelButton* m_download = nullptr;
    CLabelButton* m_saveAs = nullptr;
    CLabelButton* m_cancel = nullptr;
    CLabelButton* m_resend = nullptr;
    int m_state = FileNotLocal;
    QString m_iconFor;
    QString m_statusText;
    bool m_progressShown = false;
    int m_progressValue = 0;
};

