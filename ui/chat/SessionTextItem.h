#pragma once

#include "ui/chat/SessionRichItem.h"

class CShowTextEdit;

// A text message: rich text with faces and links inside the bubble.
class CSessionTextItem : public CSessionRichItem
{
    Q_OBJECT

public:
    explicit CSessionTextItem(int direction, QWidget* parent = nullptr);

    // Links become anchors (http, https, ftp and "www." only) before showing.
    void setMessageHtml(const QString& html);
    void copySelection();
    void selectAllText();
    QString selectedText() const;
    CShowTextEdit* textView() const { return m_textView; }

public slots:
    bool updateItemHeight() override;

protected:
    QList<QWidget*> watchedParts() const override;

private:
    CShowTextEdit* m_textView = nullptr;
};
