#pragma once

#include "network/UIObserverManager.h"
#include "ui/kit/Frame.h"
#include "ui/kit/HBoxLayout.h"

#include <QHash>
#include <memory>

class CLineEditEx;
class CPushButton;
class CTabWidget;
class CUser;
class QLabel;
class QRadioButton;

// One row of the personal page: kind 1 a caption with its line edit, kind 2
// the thin separator under a row (hidden until edit mode).
class PersonalSetItem : public CHBoxLayout
{
    Q_OBJECT

public:
    explicit PersonalSetItem(int kind, QWidget* parent = nullptr);

    int kind() const { return m_kind; }
    QLabel* caption() const { return m_caption; }
    CLineEditEx* edit() const { return m_edit; }
    QWidget* line() const { return m_line; }

private:
    int m_kind = 0;
    QLabel* m_caption = nullptr;
    CLineEditEx* m_edit = nullptr;
    QWidget* m_line = nullptr;
};

// The head of the personal page: the avatar as background, the name, the
// pen that starts editing and "编辑头像".
class CMyHeadWidge : public CFrame
{
    Q_OBJECT

public:
    explicit CMyHeadWidge(QWidget* parent = nullptr);

    QLabel* nameLabel() const { return m_name; }
    CPushButton* penButton() const { return m_pen; }
    CPushButton* avatarButton() const { return m_avatarBtn; }
    void setPicture(const QImage& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
    // Shown where the picture is see-through (a round avatar's corners).
    QColor m_backdrop;
    QLabel* m_name = nullptr;
    CPushButton* m_pen = nullptr;
    CPushButton* m_avatarBtn = nullptr;
};

// The personal settings page: the signed-in user's profile, editable under
// input rules.
class CBasePersonalSettingsWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBasePersonalSettingsWin(QWidget* parent = nullptr);

    // The row of a field key ("Signature", "Mobile"...; letter case ignored).
    PersonalSetItem* row(const QString& key) const;
    PersonalSetItem* separator(const QString& key) const;
    QRadioButton* maleButton() const { return m_male; }
    QRadioButton* femaleButton() const { return m_female; }
    CTabWidget* unitTabs() const { return m_tabs; }
    CMyHeadWidge* head() const { return m_head; }
    CPushButton* saveButton() const { return m_saveBtn; }
    CPushButton* closeButton() const { return m_closeBtn; }
    QWidget* sexRow() const { return m_sexRow; }

    // Applies the server's profile-field table: captions, hidden rows (the
    // page 26 px shorter for each) and the edit buttons.
    void applyFieldConfig();

    void loadSkin() override;

public slots:
    virtual void onBtnPen();
    virtual void onBtnclose();
    virtual void onBtnSve();
    virtual void onBtnSetHead();
    virtual void onCorpTabClicked(const QString& id);

protected:
    // Escape closes the page, as its close button does.
    void keyPressEvent(QKeyEvent* event) override;

    struct Field
    {
        QWidget* row = nullptr;
        PersonalSetItem* separator = nullptr;
    };
    QHash<QString, Field> m_fields; // lower-case key
    QWidget* m_body = nullptr;
    CMyHeadWidge* m_head = nullptr;
    QWidget* m_sexRow = nullptr;
    QRadioButton* m_male = nullptr;
    QRadioButton* m_female = nullptr;
    CTabWidget* m_tabs = nullptr;
    CPushButton* m_saveBtn = nullptr;
    CPushButton* m_closeBtn = nullptr;
    bool m_editing = false;
};

// The page filled from the signed-in user. "保存" sends the profile only
// when every field is empty or follows its rule; otherwise the page stays
// open and says the rule of the first field that does not.
class CPersonalSettingsWin : public CBasePersonalSettingsWin, public CUIObservable
{
    Q_OBJECT

public:
    explicit CPersonalSettingsWin(QWidget* parent = nullptr);
    ~CPersonalSettingsWin() override;

    void fill(const CUser* user);
    bool isEditing() const { return m_editing; }

    // The one page ("CPersonalSettingsWin"), made when none is open.
    static CPersonalSettingsWin* showSingle(QWidget* over);

    void notify(int module, int subCode, const std::wstring& text, const std::wstring& text2,
                CDataBase* payload) override;

public slots:
    void onBtnPen() override;
    void onBtnSve() override;
    void onBtnSetHead() override;
    void onCorpTabClicked(const QString& id) override;

private:
    void loadAvatar();
    QString text(const QString& key) const;
    void setText(const QString& key, const QString& value);

    std::unique_ptr<CUser> m_user;
};
