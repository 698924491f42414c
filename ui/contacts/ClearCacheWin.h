#pragma once

#include "ui/kit/Frame.h"

class CCheckBox;
class CGifControl;
class CPushButton;
class CVBoxLayout;
class QLabel;

// The clear-cache dialog: which local caches to clear. Clearing is not
// settled yet, so "确定" changes nothing and the dialog stays open.
class CBaseClearCacheWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseClearCacheWin(QWidget* parent = nullptr);

    CCheckBox* picturesBox() const { return m_pictures; }
    CCheckBox* filesBox() const { return m_files; }
    CCheckBox* historyBox() const { return m_history; }
    CVBoxLayout* progressPanel() const { return m_progress; }
    CPushButton* okButton() const { return m_okBtn; }
    CPushButton* closeButton() const { return m_closeBtn; }

    void loadSkin() override;

public slots:
    virtual void onOk();
    virtual void onClose();

private:
    CCheckBox* m_pictures = nullptr;
    CCheckBox* m_files = nullptr;
    CCheckBox* m_history = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_line = nullptr;
    CVBoxLayout* m_progress = nullptr;
    CGifControl* m_loading = nullptr;
    CPushButton* m_okBtn = nullptr;
    CPushButton* m_closeBtn = nullptr;
};

class CClearCacheWin : public CBaseClearCacheWin
{
    Q_OBJECT

public:
    explicit CClearCacheWin(QWidget* parent = nullptr);
    ~CClearCacheWin() override;

    // The one dialog ("CClearCacheWin"), made when none is open and centred
    // on the given window, then brought up.
    static CClearCacheWin* showSingle(QWidget* over);
};
