#pragma once

#include "extras/windows/WindowParts.h"
#include "ui/kit/Frame.h"

class CPushButton;
class CTextEdit;
class QPushButton;
class QTextEdit;
class QLabel;
class QWidget;

// The new-version window's look: title "新版本", the logo, the product name,
// the new version with its release notes and three buttons. The behaviour
// is CNewVersionWin's.
class CBaseNewVersionWin : public CFrame
{
    Q_OBJECT

public:
    explicit CBaseNewVersionWin(QWidget* parent = nullptr);

    void setLogo(const QString& imagePath);
    void setNameText(const QString& text);
    void setVersionText(const QString& text);
    // The notes as plain text, then as HTML with one line per line of text.
    void setNotes(const QString& notes);

    // The HTML the notes are shown as: CR LF, then CR, then LF become <br>.
    static QString notesHtml(const QString& notes);

    void loadSkin() override;

    QPushButton* ignoreButton() const;
    QPushButton* nextButton() const;
    QPushButton* installButton() const;
    QTextEdit* notesEditor() const;
    QLabel* versionLabel() const { return m_versionLabel; }

public slots:
    virtual void onbtnIgnore();
    virtual void onbtnNext();
    virtual void onbtnUpdata();

private:
    extras_windows::CWindowHeader m_header;
    QLabel* m_titleLabel = nullptr;
    QWidget* m_logo = nullptr;
    QLabel* m_nameLabel = nullptr;
    QWidget* m_splitLine = nullptr;
    QWidget* m_notesBox = nullptr;
    QLabel* m_versionLabel = nullptr;
    CTextEdit* m_notesEditor = nullptr;
    CPushButton* m_ignoreBtn = nullptr;
    CPushButton* m_nextBtn = nullptr;
    CPushButton* m_installBtn = nullptr;
};
