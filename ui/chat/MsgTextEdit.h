#pragma once

#include "ui/kit/CustomWidget.h"

#include <QTextEdit>

class QAction;
class QMenu;

// What the user is told of a picture larger than the program reads: it is
// neither put into the editor nor sent.
QString pictureTooLargeText();

// What the user is told when typed or pasted text went past the length limit
// and the excess was left out of the editor.
QString textCutText();

// What the user is told when a picture of pasted content could not be put
// into the editor (a picture on the web, one not readable): the rest came in.
QString pastedPictureLeftOutText();

// The chat input: text mixed with inline pictures and faces, at most 2000
// characters, with @-mention tracking for the member picker.
class CMsgTextEdit : public QTextEdit, public CCustomWidget
{
    Q_OBJECT

public:
    static constexpr int MaxLength = 2000;

    explicit CMsgTextEdit(QWidget* parent = nullptr);

    virtual void initUi();
    virtual void createContextMenu();

    QString atKey() const;
    int atKeyPos() const;
    bool isAtActive() const;
    void setAtStatus(bool on);
    void setAtKey(const QString& key);
    void insertAtName(const QString& name);
    // False when nothing was inserted (no such file, not a picture, too large).
    bool insertImage(const QString& path);
    bool fitImage(QImage& image) const;
    bool checkLength();
    QMenu* contextMenu() const { return m_contextMenu; }
    // The actions the menu would show now ("复制", "剪切", "粘贴").
    QStringList visibleMenuActions();
    // Paste and drop: pictures, files to send, links and HTML with faces.
    void insertFromMimeData(const QMimeData* source) override;

signals:
    void insertFile(const QString& path);
    // A picture to insert was larger than the program reads.
    void pictureTooLarge();
    // Text went past the length limit and its excess was removed.
    void textCut();
    // A picture of a paste or drop could not be inserted; the rest was.
    void pastedPictureLeftOut();
    void atKeyChanged(const QString& key);
    void atKeyStatusChanged(bool on);

public slots:
    void onTextChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;

private:
    void prepareMenu();
    QString savePastedImage(const QImage& image) const;
    // insertImage for a picture of a paste: one that does not come in is told.
    void insertPastedImage(const QString& path, bool* leftOut);

    QMenu* m_contextMenu = nullptr;
    QAction* m_copyAction = nullptr;
    QAction* m_cutAction = nullptr;
    QAction* m_pasteAction = nullptr;
    bool m_menuReady = false;
};

// The size a picture of iw x ih takes in a w x h viewport.
QSize fitImageSize(int iw, int ih, int w, int h);
