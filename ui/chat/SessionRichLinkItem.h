#pragma once

#include "ui/chat/SessionItem.h"
#include "ui/kit/Skin.h"

class CChatPanel;
class CLabel;
class CPushButton;
class QLabel;

// A rich link: a card with title and description that opens its link.
class CSessionRichLinkItem : public CSessionItem, public CSkin
{
    Q_OBJECT

public:
    explicit CSessionRichLinkItem(QWidget* parent = nullptr);

    void loadSkin() override;
    void setView(CSessionView* view) override;
    void setTitle(const QString& title);
    QString title() const;
    // Peer text, shown as plain text; 200 characters or more are cut to 199
    // and "...".
    void setDescription(const QString& text);
    QString description() const;
    void setUrl(const QString& url) { m_url = url; }
    const QString& url() const { return m_url; }
    void setNewBadgeVisible(bool visible);
    bool isNewBadgeVisible() const;
    QWidget* card() const;

signals:
    void sigLinkClicked(const QString& url);

public slots:
    void onLinkClick(bool checked);
    void onLinkClick(int button);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CChatPanel* m_card = nullptr;
    CLabel* m_title = nullptr;
    CLabel* m_description = nullptr;
    QString m_url;
    QWidget* m_footer = nullptr;
    CPushButton* m_arrow = nullptr;
    CPushButton* m_newBadge = nullptr;
};

// The description as the card shows it: cut at 199 characters plus "...".
QString richLinkDescription(const QString& text);
