#pragma once

#include "ui/chat/SessionItem.h"
#include "ui/kit/Skin.h"

class CBubble;
class CHeadWidget;
class CChatPanel;
class CCountdownWidget;
class CGifControl;
class CPushButton;
class QLabel;
class QVBoxLayout;

// Send states of a bubble row.
enum ItemSendState : int {
    SendStateNone = 0,
    SendStateSending = 1,
    SendStateFailed = 2,
};

// A bubble row: avatar, optional sender name, the bubble, a status column
// (sending animation, send-again button, burn countdown) and a label strip.
// The status parts are made when first needed, so a long conversation opens
// quickly.
//
// A row may also leave all its parts unmade until it is first shown (text
// rows do): it keeps what it is told (sender, name, send state) and applies
// it when the parts are made. Asking for a part makes them at once.
class CSessionRichItem : public CSessionItem, public CSkin
{
    Q_OBJECT

public:
    explicit CSessionRichItem(int direction, QWidget* parent = nullptr);

    void loadSkin() override;
    void setView(CSessionView* view) override;
    QString text() const override;

    int direction() const { return m_direction; }
    void setSendState(int state);
    int sendState() const { return m_sendState; }
    void setSenderName(const QString& name);
    void setStripText(const QString& text);
    QString stripText() const;
    void startBurnCountdown();

    // The avatar shows the picture of this user (the row's sender), from the
    // avatar registry with its later downloads, once the avatar is made.
    void setHeadUser(const QString& userId);
    bool partsMade() const { return m_bubble != nullptr; }
    // Makes the parts of a row that left them for later; nothing otherwise.
    void makeParts();
    void setVisible(bool visible) override;

    CBubble* bubble() const;
    CHeadWidget* head() const;
    // The control showing animated pictures beside the bubble; made on demand.
    CGifControl* pictureControl();
    CGifControl* loadingControl() const { return m_loading; }
    CPushButton* errorButton() const { return m_errorButton; }
    CCountdownWidget* countdown() const { return m_countdown; }
    QWidget* nameRow() const;
    QWidget* stripRow() const;

public slots:
    void onErrBtnClicked(bool checked);
    void onHeadDoubleClicked(const QString& text);
    void onBurnTimeOut();

protected:
    enum PartsWhen { PartsNow, PartsWhenShown };
    CSessionRichItem(int direction, PartsWhen when, QWidget* parent);
    // Called once the parts are made, to make the content of the bubble.
    virtual void fillParts() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The parts whose clicks and context menus the row reports.
    virtual QList<QWidget*> watchedParts() const;

    int m_direction = 0;
    CBubble* m_bubble = nullptr;

private:
    void buildParts();
    void applyHead();
    void wireParts();
    void buildHeadColumn();
    void buildCentreColumn();
    void buildStatusColumn();
    void ensureCountdown();

    CHeadWidget* m_head = nullptr;
    int m_sendState = SendStateNone;
    QVBoxLayout* m_centre = nullptr;
    QVBoxLayout* m_status = nullptr;
    QWidget* m_nameRow = nullptr;
    QLabel* m_nameLabel = nullptr;
    CGifControl* m_picture = nullptr;
    CGifControl* m_loading = nullptr;
    CPushButton* m_errorButton = nullptr;
    CCountdownWidget* m_countdown = nullptr;
    QWidget* m_stripRow = nullptr;
    QLabel* m_stripLabel = nullptr;
    QString m_senderName;
    QString m_headUser;
    QString m_pendingStrip;
};
