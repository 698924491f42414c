#pragma once

#include "ui/kit/Frame.h"

#include <QHash>

class CHeadWidget;
class CLabelEx;
class CPushButton;
class CTabWidget;
class CVBoxLayout;

// The user card's widgets: avatar and name on top, then the contact fields,
// one tab per organisational unit, the department and position within the
// chosen unit, and "发消息". Fields are kept by key so a configuration can
// retitle or hide them.
class CUserPreViewWin : public CFrame
{
    Q_OBJECT

public:
    struct Field
    {
        QWidget* row = nullptr;
        CLabelEx* caption = nullptr;
        CLabelEx* value = nullptr;
    };

    explicit CUserPreViewWin(QWidget* parent = nullptr);

    void clearFields();
    // Keys compare without regard to letter case.
    void setFieldHidden(const QString& key, bool hidden);
    void setFieldCaption(const QString& key, const QString& text);
    bool isFieldHidden(const QString& key) const;
    QString fieldCaption(const QString& key) const;
    // The value label's text and tool tip of a field ("" when none).
    QString fieldText(const QString& key) const;
    QString fieldToolTip(const QString& key) const;

    void setName(const QString& text);
    void setMobile(const QString& text) { setValue(QStringLiteral("Mobile"), text); }
    void setEmail(const QString& text) { setValue(QStringLiteral("Email"), text); }
    void setTelephone(const QString& text) { setValue(QStringLiteral("Telephone"), text); }
    void setQq(const QString& text) { setValue(QStringLiteral("qq"), text); }
    void setWeiXin(const QString& text) { setValue(QStringLiteral("weiXin"), text); }
    void setIdNumber(const QString& text) { setValue(QStringLiteral("idNumber"), text); }
    void setRoom(const QString& text) { setValue(QStringLiteral("room"), text); }
    // The tool tip is used in place of the text when it is not empty.
    void setDepartment(const QString& text, const QString& toolTip);
    void setPosition(const QString& text) { setValue(QStringLiteral("Position"), text); }

    CTabWidget* tabWidget() const { return m_tabs; }
    CHeadWidget* avatar() const { return m_avatar; }
    CPushButton* sendButton() const { return m_sendBtn; }
    void loadSkin() override;

signals:
    void SendClicked();

public slots:
    virtual void Clicked();
    virtual void onCorpTabClicked(const QString& id);

protected:
    void setValue(const QString& key, const QString& text);

private:
    CLabelEx* addField(QWidget* parent, CVBoxLayout* column, const QString& key, const QString& caption);
    QList<Field> fieldsByKey(const QString& key) const;

    QHash<QString, Field> m_fields;
    CHeadWidget* m_avatar = nullptr;
    CLabelEx* m_nameLabel = nullptr;
    CTabWidget* m_tabs = nullptr;
    CPushButton* m_sendBtn = nullptr;
    QWidget* m_top = nullptr;
    QWidget* m_body = nullptr;
};
