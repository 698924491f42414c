#pragma once

#include "ui/kit/VBoxLayout.h"

#include <QPointer>
#include <QTimer>

class CLabel;
class CProgressBar;
class CPushButton;
class QLabel;
class QWebEngineDownloadItem;

// A file name a server offers for a download, reduced to one plain name:
// no folder part, no leading dot, no control character; "download" when
// nothing is left.
QString safeDownloadName(const QString& offered);

// One download of a web page: progress, then how it ended. Only a finished
// download offers its file; a cancelled or failed one says so.
class CDownloadItemWidget : public CVBoxLayout
{
    Q_OBJECT

public:
    static constexpr int kCloseCheckMs = 5000;

    explicit CDownloadItemWidget(QWidget* parent = nullptr);
    // A row that goes with its panel (the browser closing) stops its
    // download as closing it does.
    ~CDownloadItemWidget() override;

    void bind(QWebEngineDownloadItem* item);
    void setDownloading(bool downloading) { m_downloading = downloading; }
    bool isDownloading() const { return m_downloading; }
    bool isOpen() const { return m_open; }
    QString filePath() const { return m_filePath; }
    // The file's name as the row shows it.
    QString shownName() const;
    QString statusText() const;
    bool offersFile() const;
    bool offersCancel() const;
    int progress() const;
    QTimer* closeTimer() { return &m_closeTimer; }

signals:
    void itemChanged(bool open);

public slots:
    void onOpenFile();
    void onOpenFolder();
    void onCancel();
    void onTimeout();
    void onDownloadProgress(qlonglong received, qlonglong total);
    void onFinished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void release();

    QPointer<QWebEngineDownloadItem> m_item;
    CProgressBar* m_progressBar = nullptr;
    CPushButton* m_fileIcon = nullptr;
    CLabel* m_nameLabel = nullptr;
    CPushButton* m_openFile = nullptr;
    CPushButton* m_openFolder = nullptr;
    CPushButton* m_cancel = nullptr;
    QLabel* m_status = nullptr;
    quint32 m_downloadId = 0;
    QString m_filePath;
    QWidget* m_openFileRow = nullptr;
    QWidget* m_openFolderRow = nullptr;
    QWidget* m_cancelRow = nullptr;
    bool m_downloading = false;
    bool m_open = true;
    QTimer m_closeTimer;
};

// The floating panel of the downloads, at the bottom-right corner of the
// screen; one row per download until the row closes.
class CBrowserDownLoadPanel : public CVBoxLayout
{
    Q_OBJECT

public:
    explicit CBrowserDownLoadPanel(QWidget* owner);

    QList<CDownloadItemWidget*> rows() const;
    int openRowCount() const;

public slots:
    void onDownloadRequested(QWebEngineDownloadItem* item);
    void onDownloadItemChanged(bool open);
};
