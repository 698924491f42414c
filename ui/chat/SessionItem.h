#pragma once

#include "ui/kit/HBoxLayout.h"

#include <QPointer>

class CSessionView;

// Row kinds of the message view.
enum SessionItemType : int {
    ItemTime = 0,
    ItemText = 2,
    ItemOnlineFile = 5,
    ItemImage = 6,
    ItemVideo = 7,
    ItemTip = 9,
    ItemRichLink = 10,
    ItemPrompt = 11,
    ItemPlain = 12,
};

// Base of every row of the message view. A row knows the id of the message
// it shows and its view, and reports user actions through the view's
// signals with that id.
class CSessionItem : public CHBoxLayout
{
    Q_OBJECT

public:
    explicit CSessionItem(QWidget* parent = nullptr);

    // Rows have no named parts to hand out.
    virtual QWidget* partWidget(const QString& name);
    virtual void setView(CSessionView* view);
    virtual QString text() const;
    // What the row shows, as one line of plain text (its list row answers
    // it: read out, and found by typing): the text given for it, else text().
    QString rowText() const;
    void setRowText(const QString& text) { m_rowText = text; }

    const QString& id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }
    const QString& userId() const { return m_userId; }
    void setUserId(const QString& id) { m_userId = id; }
    // The time (milliseconds) of the message the row shows: where the row
    // goes when the view is laid out again in time order.
    qint64 messageTime() const { return m_messageTime; }
    void setMessageTime(qint64 time) { m_messageTime = time; }
    int type() const { return m_type; }
    bool isRich() const { return m_rich; }
    CSessionView* view() const { return m_view; }
    // The size its list row takes when the row goes in. A row that would
    // have to lay its content out to know its size (a text never measured)
    // may give a guess and say so (exact false): the view measures it
    // (sizeHint) only once the row comes into the viewport, so the rows of a
    // burst that go by unseen are never laid out.
    virtual QSize rowSize(bool* exact) const;

public slots:
    // Re-measures the row and hands its new size to the view; false without one.
    virtual bool updateItemHeight();

protected:
    QString m_id;
    QString m_userId;
    qint64 m_messageTime = 0;
    bool m_rich = false;
    int m_type = ItemPlain;
    CSessionView* m_view = nullptr;

private:
    QString m_rowText;
};
