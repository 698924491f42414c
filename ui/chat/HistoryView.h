#pragma once

#include "ui/kit/HBoxLayout.h"
#include "ui/kit/ListWidget.h"
#include "ui/kit/VBoxLayout.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPersistentModelIndex>
#include <QString>

class CAutoSizeTextEdit;
class CGifControl;
class CHistoryView;
class CLabel;
class CPushButton;
class QLabel;
class QListWidgetItem;

// The kind code every history row carries.
enum HistoryItemKind : int {
    HistoryText = 2,
    HistoryFile = 4,
    HistoryPicture = 5, // an image or a position
    HistoryNone = 9,    // a date separator
};

// The small widget that paints a picture over its whole rectangle.
class CListBkImgWg : public CVBoxLayout
{
    Q_OBJECT

public:
    explicit CListBkImgWg(QWidget* parent = nullptr);
    // Loads the file; a picture that loads is scaled to the current size.
    void setImage(const QString& path);
    const QImage& image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

// One row of a history list. Rows report clicks and context-menu requests
// only through their list's signals, with the message id ("itemId").
class CHistoryItem : public CVBoxLayout
{
    Q_OBJECT

public:
    explicit CHistoryItem(int kind = HistoryNone, QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    CHistoryView* ownerList() const { return m_list; }
    void setItemId(const QString& id);
    QString itemId() const;

    // Remembers the list, filters the clickable parts and follows the
    // list's width.
    virtual void setList(CHistoryView* list);
    virtual int itemWidth() const { return width(); }
    virtual int itemHeight() const { return height(); }
    // What the row shows, as one line of plain text: its list row answers
    // it (read out, and found by typing).
    virtual QString rowText() const { return QString(); }

public slots:
    virtual bool updateItemHeight() { return false; }
    virtual void onViewReize() {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The parts whose left click reports itemClicked.
    virtual QList<QWidget*> clickableParts() const { return {}; }
    void reportContextMenu();
    // Sets the row's size hint to the item's height.
    void syncRowHeight();

private:
    int m_kind = HistoryNone;
    CHistoryView* m_list = nullptr;
};

// A message row: sender and time over a text, file or picture body.
class CHistoryMsgItem : public CHistoryItem
{
    Q_OBJECT

public:
    explicit CHistoryMsgItem(int kind, QWidget* parent = nullptr);

    void setSenderName(const QString& name);
    void setTimeText(const QString& text);
    void setContent(const QString& html);
    void setFileName(const QString& name);
    void setFileSize(const QString& size);
    void setImage(const QString& path);
    void setCaption(const QString& text);
    // A message of the user's whose sending failed carries the chat's
    // failed mark beside its time, and reads "发送失败".
    void setSendFailed(bool failed);
    bool isSendFailed() const;
    QLabel* failedMark() const { return m_failedMark; }
    QString selectedText() const;
    void selectAll();
    void copy();
    QString rowText() const override;

    CAutoSizeTextEdit* textBox() const { return m_text; }
    CLabel* senderLabel() const { return m_sender; }
    CLabel* timeLabel() const { return m_time; }
    CLabel* fileNameLabel() const { return m_fileName; }
    CListBkImgWg* picture() const { return m_picture; }
    CGifControl* animation() const { return m_gif; }
    CHBoxLayout* card() const { return m_card; }
    CHBoxLayout* captionStrip() const { return m_captionStrip; }

public slots:
    bool updateItemHeight() override;
    void onViewReize() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    QList<QWidget*> clickableParts() const override;

private:
    CHBoxLayout* m_header = nullptr;
    QLabel* m_failedMark = nullptr;
    CHBoxLayout* m_body = nullptr;
    CLabel* m_sender = nullptr;
    CLabel* m_time = nullptr;
    CAutoSizeTextEdit* m_text = nullptr;
    CLabel* m_fileName = nullptr;
    CLabel* m_size = nullptr;
    QLabel* m_icon = nullptr;
    CListBkImgWg* m_picture = nullptr;
    CGifControl* m_gif = nullptr;
    CHBoxLayout* m_card = nullptr;
    CLabel* m_caption = nullptr;
    CHBoxLayout* m_captionStrip = nullptr;
};

// A row of the file table, or (header mode) the table's header.
class CHistoryFileItem : public CHistoryItem
{
    Q_OBJECT

public:
    explicit CHistoryFileItem(QWidget* parent = nullptr);

    void setListItemMode(bool fileRow);
    bool isListItemMode() const;
    void setTitle(const QString& text);
    void setPublisher(const QString& text);
    void setPublishTime(const QString& text);
    void setFileSize(const QString& text);
    void setMissingMarkVisible(bool visible);
    bool isMissingMarkVisible() const;
    QString rowText() const override;

    QLabel* iconLabel() const { return m_icon; }
    CLabel* titleLabel() const { return m_title; }

public slots:
    bool updateItemHeight() override;
    void onViewReize() override { updateItemHeight(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    QList<QWidget*> clickableParts() const override;

private:
    QLabel* m_icon = nullptr;
    CLabel* m_title = nullptr;
    QLabel* m_publisher = nullptr;
    QLabel* m_timeLabel = nullptr;
    QLabel* m_size = nullptr;
    QWidget* m_missing = nullptr;
};

// A picture tile of the picture list.
class CHistoryImageItem : public CHistoryItem
{
    Q_OBJECT

public:
    explicit CHistoryImageItem(QWidget* parent = nullptr);

    void setList(CHistoryView* list) override;
    void setImage(const QString& path);
    void setCaption(const QString& text);
    CListBkImgWg* picture() const { return m_picture; }
    int frameBorder() const { return m_frameBorder; }
    QString rowText() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    QList<QWidget*> clickableParts() const override;

private:
    void setFrameBorder(int size);

    int m_side = 108;
    CPushButton* m_frame = nullptr;
    CListBkImgWg* m_picture = nullptr;
    CHBoxLayout* m_captionStrip = nullptr;
    QLabel* m_caption = nullptr;
    int m_frameBorder = 0;
};

// The date row between the days of a history page; it has no menu.
class CHistoryTimeItem : public CHistoryItem
{
    Q_OBJECT

public:
    explicit CHistoryTimeItem(QWidget* parent = nullptr);
    void setDateText(const QString& text);
    QString dateText() const;
    QString rowText() const override { return dateText(); }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    CLabel* m_date = nullptr;
};

// One of the message manager's lists. Rows are found by message id.
class CHistoryView : public CListWidget
{
    Q_OBJECT

public:
    explicit CHistoryView(QWidget* parent = nullptr);
    ~CHistoryView() override;

    void insertItem(int row, CHistoryItem* item);
    void addItem(CHistoryItem* item);
    void clearItems();
    int removeItem(CHistoryItem* item);
    int removeItemById(const QString& id);
    // The row of message from takes the id to (a message the server
    // acknowledged under an id of its own); false when none has from.
    bool renameItem(const QString& from, const QString& to);
    // Takes out each date row with no message row left under it (before
    // the next date row or the end), as after a delete; gives how many.
    int removeEmptyDateRows();
    QList<CHistoryItem*> items() const;
    // Every row widget in list order, date rows included.
    QList<CHistoryItem*> rowItems() const;
    QList<CHistoryItem*> selectedItems() const;
    CHistoryItem* itemById(const QString& id) const { return m_byId.value(id); }
    void setCurrentItemById(const QString& id);
    CHistoryItem* contextItem() const { return m_contextItem; }
    void setContextItem(CHistoryItem* item) { m_contextItem = item; }

signals:
    void itemContextMenu();
    void itemClicked(const QString& id);
    void viewResize();
    void itemDoubleClicked(const QString& id);

public slots:
    void forceToEnd();
    void forceToTop();
    void onItemDoubleClicked(QListWidgetItem* row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void updateGeometries() override;

private:
    // Where the list was put (its top, its end, a row in its middle): rows
    // settle their heights after they are placed, and the list stays put
    // there until the user scrolls.
    enum class Rest { Free, Top, End, Row };
    void keepRest();

    CHistoryItem* m_contextItem = nullptr;
    QHash<QListWidgetItem*, CHistoryItem*> m_rows;
    QHash<QString, CHistoryItem*> m_byId;
    Rest m_rest = Rest::Free;
    QPersistentModelIndex m_restRow;
};
