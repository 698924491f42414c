#pragma once

#include "ui/chat/BaseQuickReplySetWin.h"

#include <QStringList>

// The quick-reply settings: loads the phrases one per line and stores the
// edited lines as the whole list. Lines of only whitespace are dropped; an
// edit of only whitespace is refused. The server keeps the list joined by
// "|", so a phrase holding "|" is refused with a message rather than
// silently split in two.
class CQuickReplySetWin : public CBaseQuickReplySetWin
{
    Q_OBJECT

public:
    explicit CQuickReplySetWin(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    QString editText() const;
    void setEditText(const QString& text);
    // The lines that would be stored, in order.
    QStringList phrases() const;
    // Stores the phrases; false (and nothing stored) when one holds "|".
    bool saveReplies();
    bool isSaved() const { return m_saved; }

    static QString emptyText() { return QStringLiteral("内容不能为空！"); }
    static QString separatorText() { return QStringLiteral("快捷回复中不能包含字符“|”，请修改后再保存。"); }

public slots:
    void onBtnSave() override;
    void onBtnCancel() override;

private:
    bool m_saved = false;
};
