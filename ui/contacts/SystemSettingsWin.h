#pragma once

#include "foundation/UserConfig.h"
#include "ui/kit/Frame.h"

#include <functional>

class CBaseComboBox;
class QCheckBox;
class CCheckBox;
class CPushButton;
class CRedDot;
class CWidget;
class QLabel;
class QLineEdit;

// The system settings page ("设置"): the account with log-out, the message
// sound, start with the session, split-screen chats, the folder for
// received files, the send key, the two system-wide keys and the version.
class CBaseSystemSettingsWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseSystemSettingsWin(QWidget* parent = nullptr);

    QCheckBox* soundBox() const;
    QCheckBox* autoStartBox() const;
    QCheckBox* splitScreenBox() const;
    QLineEdit* savePathField() const { return m_savePath; }
    CBaseComboBox* sendKeyBox() const { return m_sendKey; }
    CPushButton* screensKeyButton() const { return m_screensKeyBtn; }
    CPushButton* mainPanelKeyButton() const { return m_mainPanelKeyBtn; }
    CPushButton* changePathButton() const { return m_changePathBtn; }
    CPushButton* quitButton() const { return m_quitBtn; }
    CPushButton* versionButton() const { return m_versionBtn; }
    CPushButton* clearButton() const { return m_clearBtn; }
    QLabel* nameLabel() const { return m_name; }
    QLabel* departmentLabel() const { return m_department; }
    QLabel* versionLabel() const { return m_version; }
    CRedDot* redDot() const { return m_redDot; }

    // Chooses a folder in place of the folder dialog (tests); null restores
    // the dialog. It gets the parent, the title and the starting folder and
    // answers "" when cancelled.
    using FolderPicker = std::function<QString(QWidget*, const QString&, const QString&)>;
    static void setFolderPicker(FolderPicker picker);

    void loadSkin() override;

public slots:
    virtual void onSavePath();
    virtual void onbtnQuit() {}
    virtual void onbtnVersion() {}
    virtual void onbtnClear() {}
    virtual void onbtnScreenShot();
    virtual void onbtnHome();
    virtual void onbtnSendMsg(int) {}
    virtual void onckNewMsg(bool) {}
    virtual void onckAutoStart(bool) {}
    virtual void onckSplitScreen(bool) {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The folder the person picked, or "" when cancelled.
    QString pickFolder();
    // Runs the key dialog showing `current`; true with the capture when
    // confirmed.
    bool captureHotKey(const QString& current, int& key, int& modifiers);
    void setSavePathText(const QString& path);

    int m_screensKey = 0;
    int m_screensModifiers = 0;
    int m_mainPanelKey = 0;
    int m_mainPanelModifiers = 0;

    CWidget* m_avatar = nullptr;
    QLabel* m_name = nullptr;
    QLabel* m_department = nullptr;
    CCheckBox* m_soundBox = nullptr;
    CCheckBox* m_autoStartBox = nullptr;
    CCheckBox* m_splitBox = nullptr;
    QLineEdit* m_savePath = nullptr;
    CBaseComboBox* m_sendKey = nullptr;
    CPushButton* m_screensKeyBtn = nullptr;
    CPushButton* m_mainPanelKeyBtn = nullptr;
    CPushButton* m_changePathBtn = nullptr;
    CPushButton* m_quitBtn = nullptr;
    CPushButton* m_versionBtn = nullptr;
    CPushButton* m_clearBtn = nullptr;
    QLabel* m_version = nullptr;
    CRedDot* m_redDot = nullptr;
    QLabel* m_title = nullptr;
};

// The page filled from the account's settings; every change is written at
// once, and a change that cannot be written is said, never passed over.
class CSystemSettingsWin : public CBaseSystemSettingsWin
{
    Q_OBJECT

public:
    explicit CSystemSettingsWin(QWidget* parent = nullptr);

    // The one page ("SystemSettingsWin"), made when none is open.
    static CSystemSettingsWin* showSingle();

public slots:
    void onSavePath() override;
    void onbtnQuit() override;
    void onbtnVersion() override;
    void onbtnClear() override;
    void onbtnScreenShot() override;
    void onbtnHome() override;
    void onbtnSendMsg(int index) override;
    void onckNewMsg(bool checked) override;
    void onckAutoStart(bool checked) override;
    void onckSplitScreen(bool checked) override;

private:
    void fill();
    // Writes a change to the account's config.txt; false (and said) when
    // the file could not be written. undo then puts the value held in memory
    // back, so the settings the client works with stay those the file and
    // the page show.
    bool saveSettings(const std::function<void(CUserSettings&)>& change,
                      const std::function<void(CUserSettings&)>& undo = nullptr);
    void showFailure(const QString& text);
};
