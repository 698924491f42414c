#pragma once

#include <QCoreApplication>
#include <QObject>
#include <string>

class CShowMessage;
class IChatControl;

// Feeds a message view page by page: the newest page when the conversation
// opens, then one older page each time the person asks for more (the
// see-more link, or the wheel at the top). Older rows go in above while the
// rows being read stay where they are.
class CSessionPager : public QObject
{
    Q_OBJECT

public:
    static constexpr int PageSize = 20;
    // A page shorter than this means there is nothing older.
    static constexpr int SeeMoreThreshold = 10;

    // The chat controls are the window-facing ones unless others are given.
    explicit CSessionPager(CShowMessage* show, IChatControl* chat = nullptr, QObject* parent = nullptr);

    // Shows the newest page and scrolls to the end; the number of messages shown.
    int showNewestPage();
    bool hasOlder() const { return m_hasOlder; }
    const std::wstring& oldestId() const { return m_oldestId; }

public slots:
    // Shows the next older page; the number of messages it added.
    int onSeeMore();

private:
    int insertPage(bool newest);
    IChatControl& chat() const;

    CShowMessage* m_show = nullptr;
    IChatControl* m_chat = nullptr;
    std::wstring m_oldestId;
    bool m_hasOlder = true;
    bool m_loading = false;
};
