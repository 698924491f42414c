#pragma once

#include "network/UIObserverManager.h"
#include "ui/contacts/BaseCreateGroupBox.h"

#include <list>
#include <string>

class CDataBase;
class CDepartment;
class CSession;
class CUser;

// What the opener of the create-group dialog does with its result: a
// one-to-one chat when the signed-in user and one other take part,
// otherwise a new group with a name made of the first nine selected names.
struct GroupChatPlan
{
    bool oneToOne = false;
    QString peerId;     // the one-to-one chat's other person
    QString name;       // the new group's name
    QStringList ids;    // everyone in the new group, each once
};

// The create-group dialog filled from the store: friends by letter, the
// organisation tree (departments filled when opened), partner companies
// and a server search whose replies for an older text are dropped. Preset
// ids (people already in the chat) show disabled and are never selected.
class CCreateGroupBox : public CBaseCreateGroupBox, public CUIObservable
{
    Q_OBJECT

public:
    explicit CCreateGroupBox(QWidget* parent = nullptr);
    ~CCreateGroupBox() override;

    void setMemberIds(const std::list<std::wstring>& ids);
    void setMemberIds(const QStringList& ids) { m_presetIds = ids; }
    QStringList memberIds() const { return m_presetIds; }

    void fillFriends();
    void buildOrganisationTree(const CDepartment* department);
    void addPartnerRows(const std::vector<CDataBase*>& entries);
    void showSearchResults(const std::vector<CSession*>& sessions, const QString& key);

    // The main window's rule for a confirmed dialog: preset ids first, then
    // the selected ids, each once; `selfId` and one other → one-to-one with
    // the other; otherwise (two others too) a group named from `prefix` and
    // the first nine selected texts.
    static GroupChatPlan planGroupChat(const QStringList& presetIds, const QString& prefix,
                                       const QList<QPair<QString, QString>>& selected, const QString& selfId);
    // Runs the dialog modally and acts on the plan: opens the one-to-one
    // chat or asks for the group. False when cancelled.
    static bool createGroupChat(const QStringList& presetIds, const QString& prefix, QWidget* parent);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onSearchItemClicked(const QString& id, const QVariant& params) override;
    void onSearKeyChanged(const QString& key) override;
    void onPartnerEntryShown() override;
    void onBooksTreeGroupClick(CCommonListItem* item) override;
    void onGroupTreeGroupClick(CCommonListItem* item) override;
    void onCreateResultsItem(CCommonListItem* item) override;

protected:
    void onFirstShow() override;

private:
    void applyMenuConfig();
    CCommonListItem* createDepartmentRow(const CDepartment& department, CCommonListItem* parent);
    CCommonListItem* createContactRow(const QString& id, const QString& name, bool enabled);
    bool isPreset(const QString& id) const { return m_presetIds.contains(id); }

    QStringList m_presetIds;
    bool m_firstShown = false;
};
