#pragma once

#include "ui/kit/VBoxLayout.h"

#include <QPointer>

class CCommonList;
class CCommonListItem;
class CSimpleHeadItem;
#include <QAbstractButton>
class QListWidgetItem;
class QPropertyAnimation;

// A small list that slides in from the right edge of its parent and slides
// out again: opened by a host's checkable tool button, closed by a click on
// a row or a press anywhere outside it (or while a resize cursor shows).
// The dynamic property "isOpen" tells where it is going.
class CAnimationSelectPanel : public CVBoxLayout
{
    Q_OBJECT
public:
    static constexpr int SlideMs = 200;
    static constexpr int PanelWidth = 180;

    explicit CAnimationSelectPanel(QWidget* parent = nullptr);

    void setToolButton(QAbstractButton* button) { m_toolButton = button; }
    CCommonList* list() const { return m_list; }
    bool isOpen() const;
    bool isSliding() const { return m_animation != nullptr; }

public slots:
    virtual void trigger();
    virtual void onFinish();
    virtual void onItemEntered(QListWidgetItem* row);
    virtual void onItemClicked(CCommonListItem* row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPropertyAnimation* m_animation = nullptr;
    QPointer<QAbstractButton> m_toolButton;
    CCommonList* m_list = nullptr;
    int m_shadowWidth = 8;
};

// The chooser of a call: "电话" over "语音通话" and "视频通话".
class CRTCSelectPanel : public CAnimationSelectPanel
{
    Q_OBJECT
public:
    explicit CRTCSelectPanel(QWidget* parent = nullptr);

    CSimpleHeadItem* voiceRow() const { return m_voice; }
    CSimpleHeadItem* videoRow() const { return m_video; }

signals:
    void voiceCall();
    void videoCall();

public slots:
    void onItemClicked(CCommonListItem* row) override;

private:
    CSimpleHeadItem* m_voice = nullptr;
    CSimpleHeadItem* m_video = nullptr;
};
